#include "LevelMeter.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>

#include <ebur128.h>

#include "model/CDItem.h"
#include "model/SourceReader.h"
#include "TruePeakMeter.h"

namespace
{
constexpr int bytesPerFrame = CDDuration::bytesPerFrame;     // 588 stereo 16-bit sample frames
constexpr int bytesPerSampleFrame = 4;

// Reads go in blocks of 224 CD frames (about half a megabyte, 3 s of
// audio): large enough to stream, small enough that a stop is seen within
// some 10 ms of measuring.
constexpr int framesPerRead = 224;

// A longer range than any disc holds (100 minutes of audio and then some) is
// refused before anything is read.
constexpr juce::int64 maxFrames = 100 * CDDuration::framesPerMinute * 4;

double decibels(double linear)
{
    return linear > 0.0 ? 20.0 * std::log10(linear) : -HUGE_VAL;
}

struct StateDeleter
{
    void operator()(ebur128_state* s) const
    {
        if (s != nullptr)
            ebur128_destroy(&s);
    }
};
using StatePtr = std::unique_ptr<ebur128_state, StateDeleter>;

// What one worker measured of one range.
struct TrackMeasure
{
    StatePtr state;
    TruePeakMeter truePeak;
    int maxAbsSample = 0;           // 0..32768
    juce::int64 fullScale = 0;
};

// Everything the workers share: the list of ranges, the next one to take,
// the bytes measured and the first failure.
struct Shared
{
    Shared(const std::vector<LevelMeter::TrackRange>& r, const LevelMeter::Options& o)
        : ranges(r), measures(r.size()), options(o)
    {
    }

    const std::vector<LevelMeter::TrackRange>& ranges;
    std::vector<size_t> order;                  // longest first
    std::vector<TrackMeasure> measures;
    const LevelMeter::Options& options;
    std::atomic<size_t> next { 0 };
    std::atomic<juce::int64> bytesDone { 0 };
    juce::int64 bytesTotal = 0;
    std::atomic<bool> failed { false };
    std::mutex errorLock;
    juce::String errorText;

    bool shouldEnd() const
    {
        return failed.load(std::memory_order_relaxed)
            || (options.stop != nullptr && options.stop->load(std::memory_order_relaxed));
    }

    void fail(const juce::String& text)
    {
        std::lock_guard<std::mutex> lock(errorLock);
        if (errorText.isEmpty())
            errorText = text;
        failed = true;
    }

    // Raises the shared progress; never lowers it when two workers report at once.
    void addProgress(juce::int64 bytes)
    {
        const auto done = bytesDone.fetch_add(bytes) + bytes;
        if (options.progress == nullptr || bytesTotal <= 0)
            return;
        const double share = (double) done / (double) bytesTotal;
        double seen = options.progress->load();
        while (seen < share && ! options.progress->compare_exchange_weak(seen, share))
        {
        }
    }
};

// Measures one range into its TrackMeasure; false when it ended early.
bool measureRange(Shared& shared, size_t index, std::vector<char>& buffer)
{
    const auto& range = shared.ranges[index];
    auto& m = shared.measures[index];
    m.state.reset(ebur128_init(2, 44100, EBUR128_MODE_I | EBUR128_MODE_LRA));
    if (m.state == nullptr)
    {
        shared.fail("Not enough memory to measure the levels.");
        return false;
    }

    juce::FileInputStream in(range.image);
    if (in.failedToOpen() || ! in.setPosition(range.firstByte))
    {
        shared.fail("Error opening file " + range.image.getFullPathName() + " to measure its levels.");
        return false;
    }

    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
    auto* samples = reinterpret_cast<short*>(buffer.data());
    juce::int64 left = range.frames * bytesPerFrame;
    int maxAbs = 0;
    juce::int64 fullScale = 0;
    while (left > 0)
    {
        if (shared.shouldEnd())
            return false;
        const int want = (int) std::min<juce::int64>(left, (juce::int64) buffer.size());
        if (in.read(buffer.data(), want) != want)
        {
            shared.fail("Error reading file " + range.image.getFullPathName()
                        + ": it ends before the audio of track " + juce::String(range.track) + ".");
            return false;
        }
        const int count = want / 2;
        for (int i = 0; i < count; ++i)
        {
            // Little-endian 16-bit, whatever the machine's order.
            const auto s = (short) (juce::uint16) (bytes[2 * i] | (bytes[2 * i + 1] << 8));
            samples[i] = s;
            const int a = s < 0 ? -(int) s : (int) s;
            maxAbs = std::max(maxAbs, a);
            fullScale += (s == 32767 || s == -32768) ? 1 : 0;
        }
        if (ebur128_add_frames_short(m.state.get(), samples, (size_t) (want / bytesPerSampleFrame)) != EBUR128_SUCCESS)
        {
            shared.fail("Not enough memory to measure the levels.");
            return false;
        }
        m.truePeak.add(samples, want / bytesPerSampleFrame);
        left -= want;
        shared.addProgress(want);
    }
    m.truePeak.finish();
    m.maxAbsSample = maxAbs;
    m.fullScale = fullScale;
    return true;
}

void work(Shared& shared)
{
    std::vector<char> buffer((size_t) framesPerRead * bytesPerFrame);
    for (;;)
    {
        const size_t k = shared.next.fetch_add(1);
        if (k >= shared.order.size() || ! measureRange(shared, shared.order[k], buffer))
            return;
    }
}

// A range as a short text for the messages.
juce::String describe(const LevelMeter::TrackRange& r)
{
    return "track " + juce::String(r.track) + " in " + r.image.getFullPathName();
}
} // namespace

std::vector<LevelMeter::TrackRange> LevelMeter::rangesInImage(
    const juce::File& image, juce::int64 dataOffset,
    const std::vector<std::pair<juce::int64, juce::int64>>& startAndLength)
{
    std::vector<TrackRange> ranges;
    int track = 0;
    for (const auto& [start, length] : startAndLength)
        ranges.push_back({ ++track, image, dataOffset + start * bytesPerFrame, length });
    return ranges;
}

bool LevelMeter::rangesOfProject(const CDItem& project, std::vector<TrackRange>& ranges, juce::String& error)
{
    ranges.clear();
    error = {};
    const auto& rows = project.items;
    int i = 0;
    while (i < rows.size())
    {
        const int track = rows[i]->track;
        // The rows of this track before its index 1: its pause.
        while (i < rows.size() && rows[i]->track == track && rows[i]->index < 1)
            ++i;
        if (i == rows.size() || rows[i]->track != track)
        {
            error = "Track " + juce::String(track) + " has no index 1.";
            ranges.clear();
            return false;
        }

        const auto& first = *rows[i];
        if (! first.hasFile() || SourceReader::kindOf(first.getFile()) != SourceReader::Kind::ddpImage)
        {
            error = "Track " + juce::String(track) + " does not play from a disc image: finish the project first.";
            ranges.clear();
            return false;
        }
        TrackRange range { track, first.getFile(), (juce::int64) first.fileOffset.getTimeInFrames() * bytesPerFrame, 0 };
        juce::int64 nextOffset = first.fileOffset.getTimeInFrames();
        for (; i < rows.size() && rows[i]->track == track; ++i)
        {
            const auto& row = *rows[i];
            const bool follows = row.hasFile() && row.getFile() == range.image
                              && row.fileOffset.getTimeInFrames() == nextOffset && row.indexOffset == 0
                              && row.leftoverSamples == 0 && row.length.getTimeInFrames() >= 0;
            if (! follows)
            {
                error = "The index points of track " + juce::String(track)
                      + " do not lie one after another in its image: finish the project first.";
                ranges.clear();
                return false;
            }
            nextOffset += row.length.getTimeInFrames();
            range.frames += row.length.getTimeInFrames();
        }
        if (range.firstByte < 0)
        {
            error = "Track " + juce::String(track) + " starts before its image.";
            ranges.clear();
            return false;
        }
        ranges.push_back(range);
    }
    return true;
}

LevelMeter::Result LevelMeter::measure(const std::vector<TrackRange>& ranges, const Options& options)
{
    Result result;

    // Every range is checked against its file before a worker starts.
    juce::int64 total = 0;
    for (const auto& r : ranges)
    {
        if (r.frames < 0 || r.frames > maxFrames || r.firstByte < 0)
        {
            result.errorText = "The audio of " + describe(r) + " has an impossible position or length.";
            return result;
        }
        if (! r.image.existsAsFile())
        {
            result.errorText = "File not found: " + r.image.getFullPathName() + ".";
            return result;
        }
        const auto end = r.firstByte + r.frames * bytesPerFrame;
        if (end > r.image.getSize())
        {
            result.errorText = "File " + r.image.getFullPathName() + " ends before the audio of track "
                             + juce::String(r.track) + ": it holds " + juce::String(r.image.getSize())
                             + " bytes, the track ends at byte " + juce::String(end) + ".";
            return result;
        }
        total += r.frames * bytesPerFrame;
    }

    Shared shared(ranges, options);
    shared.bytesTotal = total;
    shared.order.resize(ranges.size());
    for (size_t i = 0; i < ranges.size(); ++i)
        shared.order[i] = i;
    // The longest tracks first, so the last ones to end are short.
    std::stable_sort(shared.order.begin(), shared.order.end(),
                     [&](size_t a, size_t b) { return ranges[a].frames > ranges[b].frames; });

    int workers = options.workers > 0 ? options.workers : (int) std::thread::hardware_concurrency();
    workers = std::max(1, std::min(workers, (int) ranges.size()));
    if (! ranges.empty())
    {
        std::vector<std::thread> threads;
        threads.reserve((size_t) workers - 1);
        try
        {
            for (int w = 1; w < workers; ++w)
                threads.emplace_back([&shared] { work(shared); });
        }
        catch (const std::system_error&)
        {
            // Fewer threads than asked: the ones running (and this one) share the work.
        }
        work(shared);
        for (auto& t : threads)
            t.join();
    }

    if (shared.failed)
    {
        result.outcome = Result::Outcome::failed;
        result.errorText = shared.errorText;
        return result;
    }
    if (options.stop != nullptr && options.stop->load())
    {
        result.outcome = Result::Outcome::stopped;
        return result;
    }

    std::vector<ebur128_state*> states;
    result.disc.track = 0;
    int discMaxAbs = 0;
    double discTruePeak = 0.0;
    for (size_t i = 0; i < ranges.size(); ++i)
    {
        auto& m = shared.measures[i];
        auto* state = m.state.get();
        states.push_back(state);

        TrackLevels levels;
        levels.track = ranges[i].track;
        levels.sampleFrames = ranges[i].frames * CDDuration::samplesPerFrame;
        ebur128_loudness_global(state, &levels.integratedLoudness);
        if (ebur128_loudness_range(state, &levels.loudnessRange) != EBUR128_SUCCESS
            || ! std::isfinite(levels.loudnessRange))
            levels.loudnessRange = 0.0;
        levels.samplePeak = decibels(m.maxAbsSample / 32768.0);
        const double truePeak = std::max(m.truePeak.peak(), m.maxAbsSample / 32768.0);
        levels.truePeak = decibels(truePeak);
        levels.fullScaleSamples = m.fullScale;
        result.tracks.push_back(levels);

        result.disc.sampleFrames += levels.sampleFrames;
        result.disc.fullScaleSamples += m.fullScale;
        discMaxAbs = std::max(discMaxAbs, m.maxAbsSample);
        discTruePeak = std::max(discTruePeak, truePeak);
    }
    if (! states.empty())
    {
        ebur128_loudness_global_multiple(states.data(), states.size(), &result.disc.integratedLoudness);
        if (ebur128_loudness_range_multiple(states.data(), states.size(), &result.disc.loudnessRange) != EBUR128_SUCCESS
            || ! std::isfinite(result.disc.loudnessRange))
            result.disc.loudnessRange = 0.0;
    }
    result.disc.samplePeak = decibels(discMaxAbs / 32768.0);
    result.disc.truePeak = decibels(discTruePeak);
    result.outcome = Result::Outcome::measured;
    if (options.progress != nullptr)
        options.progress->store(1.0);
    return result;
}

LevelMeter::Result LevelMeter::measure(const std::vector<TrackRange>& ranges)
{
    return measure(ranges, Options {});
}
