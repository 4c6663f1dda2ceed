#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// A format whose reader yields silence of a length set by its user; used by
// playback for pauses and index offsets. It has no writer and is never
// registered in a format manager.
class DummyAudioFormat : public juce::AudioFormat
{
public:
    DummyAudioFormat();
    ~DummyAudioFormat() override;

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override;
    bool canDoMono() override;

    juce::AudioFormatReader* createReaderFor(juce::InputStream* stream, bool deleteStreamIfOpeningFails) override;

    using juce::AudioFormat::createWriterFor;
    juce::AudioFormatWriter* createWriterFor(juce::OutputStream*, double, unsigned int, int,
                                             const juce::StringPairArray&, int) override;

    static const char* const formatName;
};

// Silence; length 0 until setLength. Never reads its stream, which may be null.
class DummyAudioFormatReader : public juce::AudioFormatReader
{
public:
    explicit DummyAudioFormatReader(juce::InputStream* stream);
    ~DummyAudioFormatReader() override;

    void setLength(juce::int64 samples) { lengthInSamples = samples; }

    bool readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override;
};
