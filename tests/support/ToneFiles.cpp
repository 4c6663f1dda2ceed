/*
 * Writes test audio files in the format their name selects and reads them back. write fills a file
 * with the deterministic value() pattern, converting through a temporary 16-bit WAV and sox for
 * AIFC and 32-bit integer files. writeSignal fills a file from any Signal, such as one from sine,
 * and read16 recovers the top 16 bits of each sample. Failures go through gtest's EXPECT checks,
 * which mark the test failed while the function still returns the file.
 */
#include "ToneFiles.h"

#include <cmath>

#include <gtest/gtest.h>

namespace ToneFiles
{
// Wrapping modulo 65536 keeps the result in -32768..32767. For example, value(0, 0) is -32768,
// value(1, 0) is 7919 - 32768 = -24849, and value(0, 1) is 12345 - 32768 = -20423.
int value(juce::int64 sample, int channel)
{
    return (int) ((sample * 7919 + channel * 12345) % 65536) - 32768;
}

juce::File write(const juce::File& file, const Spec& spec)
{
    file.deleteFile();
    const juce::String name = file.getFileName().toLowerCase();
    const bool int32 = spec.bits == 32 && ! spec.floatingPoint;
    if (name.endsWith(".aifc") || int32)
    {
        // JUCE writes neither AIFC nor 32-bit integer WAV; sox does.
        const juce::File wav = file.getSiblingFile(file.getFileNameWithoutExtension() + "-sox-source.wav");
        // The sox source keeps the rate, channels and length but is 16-bit, so the recursive call
        // takes the plain JUCE path.
        Spec source = spec;
        source.bits = 16;
        write(wav, source);
        juce::StringArray args { "sox", wav.getFullPathName() };
        // Only the 32-bit case asks sox for a sample encoding; for .aifc, sox takes the format
        // from the file name.
        if (int32)
            args.addArray(juce::StringArray { "-b", "32", "-e", "signed-integer" });
        args.add(file.getFullPathName());
        juce::ChildProcess sox;
        EXPECT_TRUE(sox.start(args));
        sox.waitForProcessToFinish(30000);
        EXPECT_EQ(sox.getExitCode(), 0u) << sox.readAllProcessOutput();
        wav.deleteFile();
        return file;
    }

    std::unique_ptr<juce::AudioFormat> format;
    if (name.endsWith(".wav"))
        format = std::make_unique<juce::WavAudioFormat>();
    else if (name.endsWith(".aif") || name.endsWith(".aiff"))
        format = std::make_unique<juce::AiffAudioFormat>();
    else if (name.endsWith(".flac"))
        format = std::make_unique<juce::FlacAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();  // any other name: WAV content

    auto stream = std::make_unique<juce::FileOutputStream>(file);
    EXPECT_TRUE(stream->openedOk());
    std::unique_ptr<juce::AudioFormatWriter> writer(format->createWriterFor(
        stream.get(), spec.sampleRate, (unsigned int) spec.channels, spec.bits, {}, 0));
    EXPECT_NE(writer, nullptr) << file.getFullPathName();
    if (writer == nullptr)
        return file;
    // Once createWriterFor succeeds, the writer owns the stream, so the unique_ptr lets go of it;
    // on failure the unique_ptr still deletes it.
    stream.release();

    // Integer samples go in as 32-bit values with the 16-bit value on top,
    // so integer files hold exactly value() in their top 16 bits.
    const int block = 4096;
    juce::AudioBuffer<float> buffer(spec.channels, block);
    std::vector<std::vector<int>> ints((size_t) spec.channels, std::vector<int>((size_t) block));
    std::vector<const int*> pointers;
    for (auto& ch : ints)
        pointers.push_back(ch.data());
    // The writer takes a null-terminated array of channel pointers.
    pointers.push_back(nullptr);
    for (juce::int64 done = 0; done < spec.samples;)
    {
        // Works in blocks of up to 4096 samples, so 44100 samples make ten full blocks and a last
        // one of 3140.
        const int n = (int) juce::jmin((juce::int64) block, spec.samples - done);
        for (int c = 0; c < spec.channels; ++c)
            for (int i = 0; i < n; ++i)
            {
                // Float samples are value() scaled to [-1, 1), so -32768 becomes -1.0.
                buffer.setSample(c, i, (float) value(done + i, c) / 32768.0f);
                ints[(size_t) c][(size_t) i] = value(done + i, c) * 65536;
            }
        if (spec.floatingPoint)
            EXPECT_TRUE(writer->writeFromAudioSampleBuffer(buffer, 0, n));
        else
            EXPECT_TRUE(writer->write(pointers.data(), n));
        done += n;
    }
    // Deleting the writer finishes the file before it is returned.
    writer.reset();
    return file;
}

juce::File write(const juce::File& file, juce::int64 samples)
{
    Spec spec;
    spec.samples = samples;
    // The default Spec is 44.1 kHz stereo 16-bit integer.
    return write(file, spec);
}

juce::File writeSignal(const juce::File& file, const Spec& spec, const Signal& signal)
{
    file.deleteFile();
    std::unique_ptr<juce::AudioFormat> format;
    if (file.hasFileExtension("flac"))
        format = std::make_unique<juce::FlacAudioFormat>();
    else if (file.hasFileExtension("aiff;aif"))
        format = std::make_unique<juce::AiffAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    std::unique_ptr<juce::AudioFormatWriter> writer(format->createWriterFor(
        stream.get(), spec.sampleRate, (unsigned) spec.channels, spec.bits, {}, 0));
    EXPECT_NE(writer, nullptr) << file.getFullPathName();
    if (writer == nullptr)
        return file;
    stream.release();
    constexpr int block = 8192;
    juce::AudioBuffer<float> floats(spec.channels, block);
    std::vector<std::vector<int>> ints((size_t) spec.channels, std::vector<int>(block));
    std::vector<const int*> pointers;
    for (auto& c : ints)
        pointers.push_back(c.data());
    pointers.push_back(nullptr);
    // scale is 2^(bits - 1), which is 32768 for 16 bits. A signal of 1.0 rounds to 32768 and is
    // clamped to 32767, while -1.0 stays -32768. The value is then moved to the top of a 32-bit
    // int, multiplied by 65536 for 16 bits or by 256 for 24 bits.
    const double scale = std::ldexp(1.0, spec.bits - 1);
    for (juce::int64 done = 0; done < spec.samples;)
    {
        const int n = (int) std::min<juce::int64>(block, spec.samples - done);
        for (int c = 0; c < spec.channels; ++c)
            for (int i = 0; i < n; ++i)
            {
                // The signal is evaluated once per sample and channel, and that one value feeds
                // both the float and the integer buffers.
                const double v = signal(done + i, c);
                floats.setSample(c, i, (float) v);
                // Integers rounded on the file's own word length, left-aligned.
                const double q = juce::jlimit(-scale, scale - 1, std::round(v * scale));
                ints[(size_t) c][(size_t) i] = (int) q * (1 << (32 - spec.bits));
            }
        if (spec.floatingPoint)
            EXPECT_TRUE(writer->writeFromAudioSampleBuffer(floats, 0, n));
        else
            EXPECT_TRUE(writer->write(pointers.data(), n));
        done += n;
    }
    return file;
}

Signal sine(double frequency, double amplitude, double rate)
{
    // The channel is ignored, so every channel carries the same sine. At 11025 Hz and a rate of
    // 44100, the samples run 0, amplitude, 0, -amplitude, up to rounding.
    return [=](juce::int64 i, int) {
        return amplitude * std::sin(2.0 * juce::MathConstants<double>::pi * frequency * (double) i / rate);
    };
}

std::vector<std::vector<int>> read16(juce::AudioFormatReader& reader, juce::int64 start, int count)
{
    const int channels = (int) reader.numChannels;
    std::vector<std::vector<int>> data((size_t) channels, std::vector<int>((size_t) count));
    std::vector<int*> pointers;
    for (auto& ch : data)
        pointers.push_back(ch.data());
    // Reads count samples from start into the per-channel vectors.
    reader.read(pointers.data(), channels, start, count, false);
    // Integer samples arrive left-aligned in 32 bits, so shifting by 16 keeps the top 16. For
    // files made by write, these are exactly value().
    for (auto& ch : data)
        for (auto& v : ch)
            v >>= 16;
    return data;
}
}
