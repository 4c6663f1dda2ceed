/*
 * A juce::AudioFormat for headerless audio. The reader treats any stream as 44.1 kHz 16-bit
 * little-endian stereo, and the writer turns JUCE's 32-bit integer samples back into 16-bit
 * little-endian bytes. Both factories refuse a null stream. The reader pads with silence where the
 * file ends, and the writer stops for good after its first failed write.
 */
#include "RawAudioFormat.h"

const char* const RawAudioFormat::formatName = "Raw data file";

// The extension list holds one empty string.
RawAudioFormat::RawAudioFormat() : juce::AudioFormat(TRANS(formatName), juce::StringArray(juce::String())) {}

RawAudioFormat::~RawAudioFormat() = default;

juce::Array<int> RawAudioFormat::getPossibleSampleRates() { return { 44100 }; }
juce::Array<int> RawAudioFormat::getPossibleBitDepths()   { return { 16 }; }
bool RawAudioFormat::canDoStereo() { return true; }
bool RawAudioFormat::canDoMono()   { return true; }

juce::AudioFormatReader* RawAudioFormat::createReaderFor(juce::InputStream* stream, bool)
{
    if (stream == nullptr)
        return nullptr;
    return new RawAudioFormatReader(stream);
}

juce::AudioFormatWriter* RawAudioFormat::createWriterFor(juce::OutputStream* stream, double sampleRate,
                                                         unsigned int numChannels, int bitsPerSample,
                                                         const juce::StringPairArray&, int)
{
    // Only the bit depth is checked; any sample rate and channel count pass through to the writer.
    if (stream == nullptr || ! getPossibleBitDepths().contains(bitsPerSample))
        return nullptr;
    return new RawAudioFormatWriter(stream, sampleRate, numChannels, bitsPerSample);
}

//==============================================================================
RawAudioFormatReader::RawAudioFormatReader(juce::InputStream* stream)
    : juce::AudioFormatReader(stream, TRANS(RawAudioFormat::formatName))
{
    sampleRate = 44100;
    bitsPerSample = 16;
    numChannels = 2;
    usesFloatingPointData = false;
    const juce::int64 total = stream->getTotalLength();
    // The integer division drops a trailing partial frame, and an unknown (negative) stream length
    // gives zero samples.
    lengthInSamples = total > 0 ? total / bytesPerFrame : 0;
}

RawAudioFormatReader::~RawAudioFormatReader() = default;

bool RawAudioFormatReader::readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                       juce::int64 startSampleInFile, int numSamples)
{
    int* left = numDestChannels > 0 ? destChannels[0] : nullptr;
    int* right = numDestChannels > 1 ? destChannels[1] : nullptr;

    // Example: with 1,000 samples, a start of 990 and a request for 20, all 20 destination samples
    // are zeroed and only 10 are read over them. A start past the end leaves the range silent.
    const juce::int64 available = lengthInSamples - startSampleInFile;
    if (available < numSamples)
    {
        for (int* ch : { left, right })
            if (ch != nullptr)
                std::fill(ch + startOffsetInDestBuffer, ch + startOffsetInDestBuffer + numSamples, 0);
        numSamples = (int) juce::jmax((juce::int64) 0, available);
    }
    if (numSamples <= 0)
        return true;

    input->setPosition(startSampleInFile * bytesPerFrame);
    int offset = startOffsetInDestBuffer;
    while (numSamples > 0)
    {
        const int chunk = juce::jmin(bufferBytes / bytesPerFrame, numSamples);
        const int wanted = chunk * bytesPerFrame;
        // A short read is padded with zeros, so missing frames decode as silence.
        const int got = juce::jmax(0, input->read(buffer, wanted));
        if (got < wanted)
            std::memset(buffer + got, 0, (size_t) (wanted - got));

        const auto* bytes = reinterpret_cast<const unsigned char*>(buffer);
        for (int i = 0; i < chunk; ++i)
        {
            const auto* frame = bytes + i * bytesPerFrame;
            // Two little-endian bytes form a signed 16-bit sample: bytes 0x00 0x80 give -32768.
            const int l = (int) (juce::int16) (frame[0] | (frame[1] << 8));
            const int r = (int) (juce::int16) (frame[2] | (frame[3] << 8));
            if (left != nullptr)
                left[offset + i] = l * 65536;
            if (right != nullptr)
                right[offset + i] = r * 65536;
        }
        offset += chunk;
        numSamples -= chunk;
    }
    return true;
}

//==============================================================================
RawAudioFormatWriter::RawAudioFormatWriter(juce::OutputStream* stream, double rate, unsigned int channels, int bits)
    : juce::AudioFormatWriter(stream, TRANS(RawAudioFormat::formatName), rate, channels, (unsigned int) bits)
{
}

RawAudioFormatWriter::~RawAudioFormatWriter() = default;

bool RawAudioFormatWriter::write(const int** samples, int numSamples)
{
    if (writeFailed)
        return false;
    if (numSamples <= 0)
        return true;

    const int channels = (int) numChannels;
    // Example: 588 stereo 16-bit samples need 588 × 2 × 16 / 8 = 2352 bytes.
    const size_t bytes = (size_t) numSamples * (size_t) channels * bitsPerSample / 8;
    scratch.ensureSize(bytes, false);

    auto* out = static_cast<unsigned char*>(scratch.getData());
    const int* ch0 = samples[0];
    const int* ch1 = channels > 1 ? samples[1] : nullptr;
    // With two channels and no second buffer, the first channel is written to both; a missing
    // first buffer writes zeros.
    if (ch1 == nullptr)
        ch1 = ch0;

    auto put = [&out](int sample)
    {
        const int v = sample >> 16;  // top 16 bits, rounding toward minus infinity
        *out++ = (unsigned char) (v & 0xFF);
        *out++ = (unsigned char) ((v >> 8) & 0xFF);
    };

    for (int i = 0; i < numSamples; ++i)
    {
        put(ch0 != nullptr ? ch0[i] : 0);
        if (channels > 1)
            put(ch1 != nullptr ? ch1[i] : 0);
    }

    // The running total is checked against maxBytes before writing. Going over it, or a failed
    // write, sets writeFailed, so later write and flush calls return false.
    if (bytesWritten + (juce::int64) bytes > maxBytes || ! output->write(scratch.getData(), bytes))
    {
        writeFailed = true;
        return false;
    }
    bytesWritten += (juce::int64) bytes;
    samplesWritten += numSamples;
    return true;
}

bool RawAudioFormatWriter::flush()
{
    if (writeFailed)
        return false;
    output->flush();
    // Only a FileOutputStream reports a failed flush through its status; other streams count as
    // flushed.
    if (auto* file = dynamic_cast<juce::FileOutputStream*>(output))
        return file->getStatus().wasOk();
    return true;
}
