// Audio sources: SourceReader::open as adding a file, the DDP writer and
// playback do, the checks they make, then block reads over the whole source
// as the DDP writer makes them (blocks of 40 CD frames, two channels), and the
// source's integrity afterwards; then the source as the disc gets it
// (SourceReader::openForDisc), converted when its header gives another rate
// or floating point. The file ending (and with it the reader) is fixed per
// target: PLINDOR_FUZZ_ENDING.
#include <algorithm>

#include "FuzzSupport.h"
#include "model/ConvertingSourceReader.h"
#include "model/SourceIntegrity.h"
#include "model/SourceReader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const auto file = FuzzSupport::scratch("audio").getChildFile("source" PLINDOR_FUZZ_ENDING);
    FuzzSupport::writeFile(file, data, size);

    juce::String error, damage;
    auto reader = SourceReader::open(file, error, &damage);
    if (reader == nullptr)
        return 0;
    if (reader->numChannels < 1 || reader->numChannels > 2)
        return 0;

    // At most half a minute of audio: a header may announce far more than the
    // input holds, which the reader must then answer with silence or damage.
    constexpr int block = 588 * 40;
    const juce::int64 total = std::min<juce::int64>(reader->lengthInSamples, 44100LL * 30);
    std::vector<int> left(block), right(block);
    int* channels[2] = { left.data(), right.data() };
    for (juce::int64 at = 0; at < total; at += block)
    {
        const int count = (int) std::min<juce::int64>(block, total - at);
        if (! reader->read(channels, 2, at, count, true))
            break;
        if (SourceIntegrity::failureOf(reader.get()).isNotEmpty())
            break;
    }
    // A read from the end backwards, as playback does after a seek.
    if (reader->lengthInSamples > 0)
        reader->read(channels, 2, std::max<juce::int64>(0, reader->lengthInSamples - 100), 200, true);

    reader.reset();

    // The samples the disc gets: a source at another rate or in floating
    // point opens converted (its header's rate, width and channels judged
    // first). A few tiles at the start, in the middle and at the end, as
    // playback reads them and as the writers do (one worker).
    for (const auto mode : { ConvertingSourceReader::Mode::streaming, ConvertingSourceReader::Mode::exact })
    {
        ConvertingSourceReader::Options options;
        options.mode = mode;
        options.workers = 1;
        auto disc = SourceReader::openForDisc(file, error, options);
        if (disc == nullptr)
            break;
        const juce::int64 length = disc->lengthInSamples;
        const juce::int64 starts[] = { 0, length / 2, std::max<juce::int64>(0, length - 3000) };
        for (const auto start : starts)
            if (! disc->read(channels, 2, start, 3000, true))
                break;
        SourceIntegrity::failureOf(disc.get());
        if (auto* converting = dynamic_cast<ConvertingSourceReader*>(disc.get()))
            converting->clippedSamples();
    }
    return 0;
}
