#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// Headerless little-endian 16-bit stereo PCM at 44.1 kHz: the layout of a DDP
// set's audio image. The reader accepts every stream (there is no header to
// check), so this format must only be used for files known to be such an image
// (see SourceReader), never as a fallback for files other formats refuse.
class RawAudioFormat : public juce::AudioFormat
{
public:
    RawAudioFormat();
    ~RawAudioFormat() override;

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override;
    bool canDoMono() override;

    juce::AudioFormatReader* createReaderFor(juce::InputStream* stream, bool deleteStreamIfOpeningFails) override;

    using juce::AudioFormat::createWriterFor;
    juce::AudioFormatWriter* createWriterFor(juce::OutputStream* stream, double sampleRate, unsigned int numChannels,
                                             int bitsPerSample, const juce::StringPairArray& metadata,
                                             int quality) override;

    static const char* const formatName;
};

// Reads an audio image; owns its stream.
class RawAudioFormatReader : public juce::AudioFormatReader
{
public:
    explicit RawAudioFormatReader(juce::InputStream* stream);
    ~RawAudioFormatReader() override;

    bool readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override;

    static constexpr int bufferBytes = 5760;

private:
    const int bytesPerFrame = 4;
    char buffer[bufferBytes];
};

// Writes an audio image: no header, no trailer. Once a write fails (or the
// image would grow past 0xFFEFFFFF bytes) every later write fails too.
class RawAudioFormatWriter : public juce::AudioFormatWriter
{
public:
    RawAudioFormatWriter(juce::OutputStream* stream, double sampleRate, unsigned int numChannels, int bitsPerSample);
    ~RawAudioFormatWriter() override;

    bool write(const int** samples, int numSamples) override;
    bool flush() override;

    juce::int64 getBytesWritten() const { return bytesWritten; }
    juce::int64 getSamplesWritten() const { return samplesWritten; }
    bool hasFailed() const { return writeFailed; }

    static constexpr juce::int64 maxBytes = 0xFFEFFFFF;

private:
    juce::MemoryBlock scratch;
    juce::int64 samplesWritten = 0;
    juce::int64 bytesWritten = 0;
    bool writeFailed = false;
};
