/*
 * An audio format fixed at 44.1 kHz 16-bit stereo whose reader fills any requested range with
 * zeros and never touches its stream; asking it for a writer yields null.
 */
#include "DummyAudioFormat.h"

const char* const DummyAudioFormat::formatName = "Dummy data file";

// The extension list holds a single empty string.
DummyAudioFormat::DummyAudioFormat() : juce::AudioFormat(TRANS(formatName), juce::StringArray(juce::String())) {}

DummyAudioFormat::~DummyAudioFormat() = default;

juce::Array<int> DummyAudioFormat::getPossibleSampleRates() { return { 44100 }; }
juce::Array<int> DummyAudioFormat::getPossibleBitDepths()   { return { 16 }; }
bool DummyAudioFormat::canDoStereo() { return true; }
bool DummyAudioFormat::canDoMono()   { return false; }

juce::AudioFormatReader* DummyAudioFormat::createReaderFor(juce::InputStream* stream, bool)
{
    return new DummyAudioFormatReader(stream);
}

juce::AudioFormatWriter* DummyAudioFormat::createWriterFor(juce::OutputStream*, double, unsigned int, int,
                                                           const juce::StringPairArray&, int)
{
    // No writer is ever made, so callers must handle null.
    return nullptr;
}

DummyAudioFormatReader::DummyAudioFormatReader(juce::InputStream* stream)
    : juce::AudioFormatReader(stream, TRANS(DummyAudioFormat::formatName))
{
    sampleRate = 44100;
    bitsPerSample = 16;
    numChannels = 2;
    usesFloatingPointData = false;
    // The length stays zero until it is set, so a fresh reader reports no samples.
    lengthInSamples = 0;
}

DummyAudioFormatReader::~DummyAudioFormatReader() = default;

bool DummyAudioFormatReader::readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                         juce::int64, int numSamples)
{
    // Every requested channel gets zeros from the offset on, null channel pointers are skipped,
    // and the read always succeeds.
    if (numSamples <= 0)
        return true;
    for (int c = 0; c < numDestChannels; ++c)
        if (destChannels[c] != nullptr)
            std::fill(destChannels[c] + startOffsetInDestBuffer, destChannels[c] + startOffsetInDestBuffer + numSamples, 0);
    return true;
}
