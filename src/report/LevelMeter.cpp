#include "LevelMeter.h"

#include "model/CDItem.h"
#include "model/SourceReader.h"

std::vector<LevelMeter::TrackRange> LevelMeter::rangesInImage(
    const juce::File& image, juce::int64 dataOffset,
    const std::vector<std::pair<juce::int64, juce::int64>>& startAndLength)
{
    std::vector<TrackRange> ranges;
    int track = 0;
    for (const auto& [start, length] : startAndLength)
        ranges.push_back({ ++track, image, dataOffset + start * CDDuration::bytesPerFrame, length });
    return ranges;
}

bool LevelMeter::rangesOfProject(const CDItem&, std::vector<TrackRange>& ranges, juce::String& error)
{
    ranges.clear();
    error = "Not written yet.";
    return false;
}

LevelMeter::Result LevelMeter::measure(const std::vector<TrackRange>&, const Options&)
{
    Result result;
    result.errorText = "Not written yet.";
    return result;
}

LevelMeter::Result LevelMeter::measure(const std::vector<TrackRange>& ranges)
{
    return measure(ranges, Options {});
}
