/*
 * Checks RawAudioFormat, which reads and writes bare 16-bit little-endian stereo frames at 44.1
 * kHz. The reader counts only whole 4-byte frames and puts each sample into the top 16 bits of an
 * int. It reads the stream in chunks of 1440 frames and yields zeros past the end. The writer
 * keeps the top 16 bits of each int, refuses other bit depths and stays failed after a stream
 * error. DummyAudioFormat gives a reader of silence whose length is set after opening.
 */
#include <gtest/gtest.h>

#include "model/DummyAudioFormat.h"
#include "model/RawAudioFormat.h"

namespace
{
// A memory stream that counts its reads.
struct CountingStream : juce::MemoryInputStream
{
    // Passing true makes the stream keep its own copy of the block, so the temporary from frames()
    // may go away.
    CountingStream(const juce::MemoryBlock& data, int* counter) : juce::MemoryInputStream(data, true), reads(counter) {}
    int read(void* dest, int bytes) override
    {
        ++*reads;
        return juce::MemoryInputStream::read(dest, bytes);
    }
    int* reads;
};

// Frame i holds i + 1 on the left and -(i + 1) on the right, so a read sample tells which frame it
// came from.
juce::MemoryBlock frames(int count)
{
    juce::MemoryBlock data;
    juce::MemoryOutputStream out(data, false);
    for (int i = 0; i < count; ++i)
    {
        out.writeShort((short) (i + 1));
        out.writeShort((short) -(i + 1));
    }
    out.flush();
    return data;
}

std::unique_ptr<juce::AudioFormatReader> rawReader(const juce::MemoryBlock& data, int* reads = nullptr)
{
    // Counter target when the caller does not count reads.
    static int ignored = 0;
    RawAudioFormat format;
    return std::unique_ptr<juce::AudioFormatReader>(
        format.createReaderFor(new CountingStream(data, reads != nullptr ? reads : &ignored), true));
}
}

TEST(RawAudioFormat, DescribesItself)
{
    RawAudioFormat format;
    EXPECT_EQ(format.getFormatName(), "Raw data file");
    EXPECT_EQ(format.getPossibleSampleRates(), juce::Array<int>({ 44100 }));
    EXPECT_EQ(format.getPossibleBitDepths(), juce::Array<int>({ 16 }));
    EXPECT_TRUE(format.canDoMono());
    EXPECT_TRUE(format.canDoStereo());

    auto reader = rawReader(frames(3));
    EXPECT_EQ(reader->sampleRate, 44100.0);
    EXPECT_EQ(reader->numChannels, 2u);
    EXPECT_EQ(reader->bitsPerSample, 16u);
    EXPECT_FALSE(reader->usesFloatingPointData);
    EXPECT_EQ(reader->lengthInSamples, 3);
}

TEST(RawAudioFormat, TrailingPartialFrameIsNeverRead)
{
    juce::MemoryBlock data(10, true);
    // 10 bytes hold two 4-byte frames; the last 2 bytes are not counted.
    EXPECT_EQ(rawReader(data)->lengthInSamples, 2);
}

TEST(RawAudioFormat, LittleEndianSignedSamples)
{
    // Little-endian: the left sample is 0x1234 and the right is 0xEDCC, which read as signed is
    // -0x1234.
    const unsigned char bytes[] = { 0x34, 0x12, 0xCC, 0xED };
    auto reader = rawReader(juce::MemoryBlock(bytes, sizeof(bytes)));
    int l = 0, r = 0;
    int* dest[] = { &l, &r };
    ASSERT_TRUE(reader->readSamples(dest, 2, 0, 0, 1));
    EXPECT_EQ(l, 0x1234 * 65536);
    EXPECT_EQ(r, -0x1234 * 65536);
}

TEST(RawAudioFormat, ReadsInChunksOf1440Frames)
{
    int reads = 0;
    auto reader = rawReader(frames(2000), &reads);
    std::vector<int> l(1441), r(1441);
    int* dest[] = { l.data(), r.data() };
    // Reset after opening, so only the reads for this request are counted.
    reads = 0;
    ASSERT_TRUE(reader->readSamples(dest, 2, 0, 0, 1441));
    // 1441 frames take two stream reads: one of 1440 frames and one of 1.
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(l[1440], 1441 * 65536);
    EXPECT_EQ(r[1440], -1441 * 65536);
}

TEST(RawAudioFormat, ReadPastTheEndGivesZeros)
{
    auto reader = rawReader(frames(1000));
    std::vector<int> l(100, 7), r(100, 7);
    int* dest[] = { l.data(), r.data() };
    // Of 1000 frames, starting at frame 960 leaves 40 real ones (values 961 to 1000); the other 60
    // are zeroed over the 7s.
    ASSERT_TRUE(reader->readSamples(dest, 2, 0, 960, 100));
    for (int i = 0; i < 40; ++i)
    {
        EXPECT_EQ(l[(size_t) i], (961 + i) * 65536);
        EXPECT_EQ(r[(size_t) i], -(961 + i) * 65536);
    }
    for (int i = 40; i < 100; ++i)
    {
        EXPECT_EQ(l[(size_t) i], 0);
        EXPECT_EQ(r[(size_t) i], 0);
    }

    std::fill(l.begin(), l.end(), 7);
    // A start entirely past the end still succeeds and fills with zeros.
    ASSERT_TRUE(reader->readSamples(dest, 2, 0, 5000, 100));
    EXPECT_EQ(l[99], 0);
}

TEST(RawAudioFormat, NullChannelZeroFillsOnlyChannelOne)
{
    auto reader = rawReader(frames(4));
    std::vector<int> r(4);
    // A null destination is skipped and the other channel is still filled.
    int* dest[] = { nullptr, r.data() };
    ASSERT_TRUE(reader->readSamples(dest, 2, 0, 0, 4));
    EXPECT_EQ(r[3], -4 * 65536);

    std::vector<int> mono(4);
    int* monoDest[] = { mono.data() };
    ASSERT_TRUE(reader->readSamples(monoDest, 1, 0, 0, 4));
    EXPECT_EQ(mono[0], 65536);
}

TEST(RawAudioFormat, WriterStoresTopSixteenBits)
{
    RawAudioFormat format;
    juce::MemoryBlock block;
    auto* stream = new juce::MemoryOutputStream(block, false);
    std::unique_ptr<juce::AudioFormatWriter> writer(format.createWriterFor(stream, 44100.0, 2, 16, {}, 0));
    ASSERT_NE(writer, nullptr);

    // Top 16 bits: -1 gives 0xFFFF, 0x7FFFFFFF gives 0x7FFF, 0x80000000 gives 0x8000, and
    // -0x12345678 gives 0xEDCB.
    const int left[] = { -1, 0x7FFFFFFF, (int) 0x80000000, 0x12345678 };
    const int right[] = { 65536, -65536, 0, -0x12345678 };
    const int* both[] = { left, right };
    ASSERT_TRUE(writer->write(both, 4));
    const int* leftOnly[] = { left, nullptr };
    ASSERT_TRUE(writer->write(leftOnly, 1));
    // Destroying the writer makes every written byte reach the block before it is checked.
    writer.reset();

    const unsigned char expected[] = { 0xFF, 0xFF, 0x01, 0x00,  0xFF, 0x7F, 0xFF, 0xFF,  0x00, 0x80, 0x00, 0x00,
                                       0x34, 0x12, 0xCB, 0xED,  0xFF, 0xFF, 0xFF, 0xFF };
    ASSERT_EQ(block.getSize(), sizeof(expected));
    EXPECT_EQ(std::memcmp(block.getData(), expected, sizeof(expected)), 0);
}

TEST(RawAudioFormat, WriterKinds)
{
    RawAudioFormat format;
    juce::MemoryBlock block;
    auto* stream24 = new juce::MemoryOutputStream(block, false);
    // Only 16 bits are accepted; the refused stream stays with the caller, so it is deleted here.
    EXPECT_EQ(format.createWriterFor(stream24, 44100.0, 2, 24, {}, 0), nullptr);
    delete stream24;

    auto* stream = new juce::MemoryOutputStream(block, false);
    std::unique_ptr<juce::AudioFormatWriter> mono(format.createWriterFor(stream, 44100.0, 1, 16, {}, 0));
    ASSERT_NE(mono, nullptr);
    const int samples[] = { 0x00010000, 0x00020000 };
    const int* channels[] = { samples };
    ASSERT_TRUE(mono->write(channels, 2));
    mono.reset();
    ASSERT_EQ(block.getSize(), 4u);
    // Mono writes 2 bytes per sample; byte 2 is the low byte of the second sample, 0x0002.
    EXPECT_EQ(static_cast<const unsigned char*>(block.getData())[2], 2);
}

TEST(RawAudioFormat, FailedWriteStaysFailed)
{
    // A stream whose writes fail after the first.
    struct FailingStream : juce::MemoryOutputStream
    {
        int calls = 0;
        bool write(const void* data, size_t bytes) override
        {
            // Only the first write to the stream succeeds.
            return ++calls == 1 && juce::MemoryOutputStream::write(data, bytes);
        }
    };
    RawAudioFormat format;
    auto* stream = new FailingStream();
    std::unique_ptr<juce::AudioFormatWriter> writer(format.createWriterFor(stream, 44100.0, 2, 16, {}, 0));
    const int s[] = { 0, 0 };
    const int* ch[] = { s, s };
    EXPECT_TRUE(writer->write(ch, 2));
    EXPECT_FALSE(writer->write(ch, 2));
    EXPECT_FALSE(writer->write(ch, 2));
    // The second write fails and the third never reaches the stream.
    EXPECT_EQ(stream->calls, 2);  // no retry after the failure
    EXPECT_FALSE(writer->flush());
}

TEST(DummyAudioFormat, SilenceOfSetLength)
{
    DummyAudioFormat format;
    EXPECT_EQ(format.getFormatName(), "Dummy data file");
    EXPECT_FALSE(format.canDoMono());
    EXPECT_EQ(format.createWriterFor(nullptr, 44100.0, 2, 16, {}, 0), nullptr);

    std::unique_ptr<juce::AudioFormatReader> reader(format.createReaderFor(nullptr, false));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->lengthInSamples, 0);
    dynamic_cast<DummyAudioFormatReader&>(*reader).setLength(88200);
    EXPECT_EQ(reader->lengthInSamples, 88200);

    juce::AudioBuffer<float> buffer(2, 88200);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(c), 0.5f, 88200);
    // The buffer starts filled with 0.5, so a magnitude of zero shows the read overwrote it with
    // silence.
    reader->read(&buffer, 0, 88200, 0, true, true);
    EXPECT_EQ(buffer.getMagnitude(0, 88200), 0.0f);
}
