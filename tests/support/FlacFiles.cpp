/*
 * Writes FLAC fixtures with the framework's FLAC writer, finds where their audio frames begin and
 * damages them in place. write fills channel 0 with masked random noise and channel 1 with a ramp,
 * in blocks of 4096 samples. firstFrameOffset walks the metadata block headers; sampleAt builds on
 * it to map a byte offset to a sample by simple proportion over the frame area. cut and spoil
 * rewrite the whole file, shortened or with inverted bytes.
 */
#include "FlacFiles.h"

#include <gtest/gtest.h>

namespace FlacFiles
{
juce::File write(const juce::File& file, juce::int64 samples, int bits, int channels, int seed)
{
    file.deleteFile();
    juce::FlacAudioFormat flac;
    std::unique_ptr<juce::AudioFormatWriter> writer(flac.createWriterFor(
        new juce::FileOutputStream(file), 44100.0, (unsigned) channels, bits, {}, 0));
    EXPECT_NE(writer, nullptr) << file.getFullPathName();
    if (writer == nullptr)
        return file;
    // The writer takes 32-bit samples, so the mask keeps only the top bits the file can hold: 16
    // bits keep the upper two bytes, any other depth the upper three.
    const int mask = bits == 16 ? (int) 0xffff0000 : (int) 0xffffff00;
    juce::Random random(seed);
    std::vector<std::vector<int>> data((size_t) channels, std::vector<int>(4096));
    for (juce::int64 done = 0; done < samples;)
    {
        const int n = (int) juce::jmin<juce::int64>(4096, samples - done);
        for (int i = 0; i < n; ++i)
        {
            data[0][(size_t) i] = random.nextInt() & mask;
            if (channels > 1)
                data[1][(size_t) i] = (int) (((done + i) * 977 + seed * 31) << 16) & mask;
        }
        // The null entry ends the channel list, so a mono file passes only data[0].
        const int* chans[] = { data[0].data(), channels > 1 ? data[1].data() : nullptr, nullptr };
        EXPECT_TRUE(writer->write(chans, n));
        done += n;
    }
    // Destroying the writer finishes the stream before the file is handed back.
    writer.reset();
    return file;
}

juce::int64 firstFrameOffset(const juce::File& file)
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE(file.loadFileAsData(bytes));
    const auto* b = static_cast<const uint8_t*>(bytes.getData());
    // Each metadata block header is 4 bytes: the top bit of the first marks the last block, the
    // next three give the body length.
    juce::int64 at = 4;  // "fLaC"
    for (;;)
    {
        // Returns -1 when a header would run past the end, e.g. a file cut inside its metadata.
        if (at + 4 > (juce::int64) bytes.getSize())
            return -1;
        const bool last = (b[at] & 0x80) != 0;
        at += 4 + ((juce::int64) b[at + 1] << 16 | (juce::int64) b[at + 2] << 8 | b[at + 3]);
        if (last)
            return at;
    }
}

void cut(const juce::File& file, juce::int64 bytes)
{
    juce::MemoryBlock data;
    ASSERT_TRUE(file.loadFileAsData(data));
    ASSERT_LT(bytes, (juce::int64) data.getSize());
    ASSERT_TRUE(file.replaceWithData(data.getData(), (size_t) bytes));
}

void spoil(const juce::File& file, juce::int64 offset, int count)
{
    juce::MemoryBlock data;
    ASSERT_TRUE(file.loadFileAsData(data));
    ASSERT_LE(offset + count, (juce::int64) data.getSize());
    for (int i = 0; i < count; ++i)
        data[(size_t) (offset + i)] = (char) ~data[(size_t) (offset + i)];
    ASSERT_TRUE(file.replaceWithData(data.getData(), data.getSize()));
}

juce::int64 sampleAt(const juce::File& file, juce::int64 offset, juce::int64 samples)
{
    const auto first = firstFrameOffset(file);
    // E.g. frames from byte 100 of a 1,100-byte file, offset 600, 44,100 samples: 500 * 44100 /
    // 1000 = 22,050.
    return (offset - first) * samples / (file.getSize() - first);
}
}
