// The level meter on a raw audio image of the input: LevelMeter::measure, as
// "PQ Sheet..." and --pq-sheet measure a set's tracks, over tracks laid out
// by the input's first bytes. Every level it gives is a number or minus
// infinity, never NaN, and the true peak never lies below the sample peak;
// otherwise the target aborts.
//
// Input: byte 0 (mod 8, plus 1) the number of tracks; then for each track
// two bytes, its first frame and its length in frames (a range may reach past
// the image: the measurement then fails with its reason); the rest is the
// image, 16-bit stereo little-endian samples.
#include <cmath>

#include "FuzzSupport.h"
#include "report/LevelMeter.h"

namespace
{
bool sound(double v)
{
    return ! std::isnan(v) && v != HUGE_VAL;
}

bool sound(const TrackLevels& t)
{
    return sound(t.integratedLoudness) && ! std::isnan(t.loudnessRange) && t.loudnessRange >= 0.0
        && sound(t.samplePeak) && sound(t.truePeak) && t.samplePeak <= 0.0 + 1e-9
        && (t.truePeak >= t.samplePeak - 1e-6 || std::isinf(t.samplePeak)) && t.fullScaleSamples >= 0;
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int tracks = data[0] % 8 + 1;
    const size_t header = 1 + 2 * (size_t) tracks;
    if (size < header)
        return 0;
    std::vector<std::pair<juce::int64, juce::int64>> layout;
    for (int t = 0; t < tracks; ++t)
        layout.emplace_back(data[1 + 2 * t], data[2 + 2 * t]);

    static const auto image = FuzzSupport::scratch("level-meter").getChildFile("IMAGE.DAT");
    FuzzSupport::writeFile(image, data + header, size - header);
    LevelMeter::Options options;
    options.workers = 2;
    const auto result = LevelMeter::measure(LevelMeter::rangesInImage(image, 0, layout), options);
    if (result.measured())
    {
        if (result.tracks.size() != (size_t) tracks || ! sound(result.disc))
            __builtin_trap();
        for (const auto& t : result.tracks)
            if (! sound(t))
                __builtin_trap();
    }
    else if (result.errorText.isEmpty())
    {
        __builtin_trap();
    }
    return 0;
}
