#include <gtest/gtest.h>

#include "model/FlacSourceReader.h"
#include "model/SourceReader.h"
#include "support/FlacFiles.h"
#include "support/TestEnvironment.h"

namespace
{
std::unique_ptr<FlacSourceReader> openFlac(const juce::File& file)
{
    return std::make_unique<FlacSourceReader>(file.createInputStream().release());
}

std::unique_ptr<juce::AudioFormatReader> openWithFramework(const juce::File& file)
{
    juce::FlacAudioFormat flac;
    return std::unique_ptr<juce::AudioFormatReader>(flac.createReaderFor(file.createInputStream().release(), true));
}

// Reads [start, start + count) into two channels (copies for mono) as the
// image writer does, integers and floats.
struct Block
{
    std::vector<int> left, right;
    juce::AudioBuffer<float> floats;
    bool ok = false, floatsOk = false;
};

Block readBlock(juce::AudioFormatReader& reader, juce::int64 start, int count)
{
    Block b;
    b.left.assign((size_t) count, 0x5a5a5a5a);
    b.right.assign((size_t) count, 0x5a5a5a5a);
    int* chans[] = { b.left.data(), b.right.data() };
    b.ok = reader.read(chans, 2, start, count, true);
    b.floats.setSize(2, count);
    b.floats.clear();
    b.floatsOk = reader.read(&b.floats, 0, count, start, true, true);
    return b;
}

const juce::int64 length = 50000;  // a dozen 4096-sample blocks and a short one
}

// Same samples as the framework's FLAC reader, in every layout, read in
// pieces that cross block boundaries, and after seeks in both directions.
TEST(FlacSourceReader, ReadsExactlyWhatTheFrameworksReaderReads)
{
    const auto folder = TestEnvironment::freshFolder("flac-reader");
    struct Layout
    {
        int bits, channels;
    };
    const Layout layouts[] = { { 16, 1 }, { 16, 2 }, { 24, 1 }, { 24, 2 } };
    struct Range
    {
        juce::int64 start;
        int count;
    };
    // Out of order on purpose: forward jumps, backward seeks, re-reads, the
    // very end and past it.
    const Range ranges[] = { { 45000, 5000 }, { 0, 1 },     { 4095, 2 },   { 4096, 10 }, { 4000, 300 },
                             { 49999, 1 },    { 49990, 100 }, { 100, 12288 }, { 20000, 1 }, { 8191, 8193 },
                             { -50, 100 },    { 0, (int) length } };

    for (const auto& l : layouts)
    {
        SCOPED_TRACE(juce::String(l.bits) + " bits, " + juce::String(l.channels) + " channels");
        const auto file = FlacFiles::write(folder.getChildFile("tone.flac"), length, l.bits, l.channels);
        auto ours = openFlac(file);
        auto theirs = openWithFramework(file);
        ASSERT_TRUE(ours->isOpen());
        ASSERT_NE(theirs, nullptr);
        EXPECT_EQ(ours->lengthInSamples, theirs->lengthInSamples);
        EXPECT_EQ(ours->lengthInSamples, length);
        EXPECT_EQ(ours->numChannels, theirs->numChannels);
        EXPECT_EQ(ours->bitsPerSample, theirs->bitsPerSample);
        EXPECT_EQ(ours->sampleRate, theirs->sampleRate);
        EXPECT_EQ(ours->usesFloatingPointData, theirs->usesFloatingPointData);

        // Sequentially, in pieces that never line up with the blocks.
        for (juce::int64 at = 0; at < length; at += 1000)
        {
            const auto a = readBlock(*ours, at, 1000), b = readBlock(*theirs, at, 1000);
            ASSERT_TRUE(a.ok && a.floatsOk);
            ASSERT_TRUE(a.left == b.left && a.right == b.right) << "at " << at;
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_EQ(0, std::memcmp(a.floats.getReadPointer(ch), b.floats.getReadPointer(ch), 1000 * sizeof(float)))
                    << "at " << at;
        }
        for (const auto& r : ranges)
        {
            SCOPED_TRACE("from " + juce::String(r.start) + ", " + juce::String(r.count) + " samples");
            const auto a = readBlock(*ours, r.start, r.count), b = readBlock(*theirs, r.start, r.count);
            EXPECT_TRUE(a.ok && a.floatsOk);
            EXPECT_TRUE(a.left == b.left && a.right == b.right);
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_EQ(0, std::memcmp(a.floats.getReadPointer(ch), b.floats.getReadPointer(ch),
                                         (size_t) r.count * sizeof(float)));
        }
        EXPECT_TRUE(ours->checkEnd());
        EXPECT_FALSE(ours->readFailed());
        EXPECT_TRUE(ours->failureText().isEmpty());
    }
}

// Files cut short or damaged inside the audio: a read through the damage,
// from the start or after a seek straight to it, is flagged (the framework's
// reader gives zeros there without a word). A file whose end is missing or
// damaged is refused when opened; damage further in shows when it is read.
TEST(FlacSourceReader, FlagsFilesCutShortOrDamaged)
{
    const auto folder = TestEnvironment::freshFolder("flac-damaged");
    const auto whole = FlacFiles::write(folder.getChildFile("whole.flac"), length, 16, 2);
    const juce::int64 size = whole.getSize(), first = FlacFiles::firstFrameOffset(whole);
    ASSERT_GT(first, 0);

    struct Case
    {
        const char* name;
        std::function<void(const juce::File&)> damage;
        juce::int64 where;        // byte offset of the damage
        bool refusedWhenOpened;   // the end of the audio is affected
    };
    const std::vector<Case> cases = {
        { "cut in the middle", [&](const juce::File& f) { FlacFiles::cut(f, size / 2); }, size / 2, true },
        { "cut inside the last frame", [&](const juce::File& f) { FlacFiles::cut(f, size - 7); }, size - 7, true },
        { "byte flipped in a frame", [&](const juce::File& f) { FlacFiles::spoil(f, size / 2, 1); }, size / 2, false },
        { "run of damage across frames", [&](const juce::File& f) { FlacFiles::spoil(f, size / 3, 9000); }, size / 3,
          false },
        { "first frame damaged", [&](const juce::File& f) { FlacFiles::spoil(f, first + 40, 4); }, first + 40, false },
        { "last frame damaged", [&](const juce::File& f) { FlacFiles::spoil(f, size - 20, 2); }, size - 20, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto file = folder.getChildFile("damaged.flac");
        ASSERT_TRUE(whole.copyFileTo(file));
        c.damage(file);

        // Read from the start to the end, as the image writer does.
        {
            auto reader = openFlac(file);
            ASSERT_TRUE(reader->isOpen());
            EXPECT_EQ(reader->lengthInSamples, length);  // the header still promises it all
            bool allOk = true;
            for (juce::int64 at = 0; at < length; at += 4096)
                allOk = readBlock(*reader, at, 4096).ok && allOk;
            EXPECT_FALSE(allOk);
            EXPECT_TRUE(reader->readFailed());
            EXPECT_TRUE(reader->failureText().isNotEmpty());
            EXPECT_EQ(SourceIntegrity::failureOf(reader.get()), reader->failureText());
        }

        // Straight to the damage, as playback does after a jump.
        {
            auto reader = openFlac(file);
            const auto at = juce::jlimit<juce::int64>(0, length - 1, FlacFiles::sampleAt(file, c.where, length) - 8192);
            readBlock(*reader, at, (int) juce::jmin<juce::int64>(16384, length - at));
            EXPECT_TRUE(reader->readFailed()) << "read from " << at;
        }

        juce::String error, damage;
        auto reader = SourceReader::open(file, error, &damage);
        if (c.refusedWhenOpened)
        {
            EXPECT_EQ(reader, nullptr);
            EXPECT_TRUE(damage.isNotEmpty());
            EXPECT_EQ(error, "File " + file.getFullPathName() + " is damaged or incomplete: " + damage + ".");
        }
        else
        {
            ASSERT_NE(reader, nullptr) << error;
            EXPECT_FALSE(SourceIntegrity::of(reader.get())->readFailed());
        }
        file.deleteFile();
    }

    // The intact file passes every check.
    juce::String error;
    EXPECT_NE(SourceReader::open(whole, error), nullptr) << error;
}

// A stream whose STREAMINFO leaves the length open (encoded on the fly) is
// measured by decoding it once, and then reads from the start as usual.
TEST(FlacSourceReader, AStreamWithoutItsLengthIsMeasured)
{
    const auto folder = TestEnvironment::freshFolder("flac-no-length");
    const auto file = FlacFiles::write(folder.getChildFile("open.flac"), 30000, 16, 2);
    juce::MemoryBlock bytes;
    ASSERT_TRUE(file.loadFileAsData(bytes));
    // STREAMINFO's data starts at byte 8; its total sample count is the low
    // 4 bits of byte 13 and bytes 14 to 17.
    bytes[8 + 13] = (char) (bytes[8 + 13] & 0xf0);
    for (int i = 14; i < 18; ++i)
        bytes[(size_t) (8 + i)] = 0;
    ASSERT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));

    auto ours = openFlac(file);
    auto theirs = openWithFramework(file);
    ASSERT_TRUE(ours->isOpen());
    EXPECT_EQ(ours->lengthInSamples, 30000);
    EXPECT_EQ(theirs->lengthInSamples, 30000);
    const auto a = readBlock(*ours, 0, 30000), b = readBlock(*theirs, 0, 30000);
    EXPECT_TRUE(a.ok);
    EXPECT_TRUE(a.left == b.left && a.right == b.right);
    EXPECT_TRUE(ours->checkEnd());
    EXPECT_FALSE(ours->readFailed()) << ours->failureText();
}
