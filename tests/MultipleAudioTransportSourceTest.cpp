#include <gtest/gtest.h>

#include "model/SourceReader.h"
#include "playback/MultipleAudioTransportSource.h"
#include "playback/PlaylistBuilder.h"
#include "support/TestEnvironment.h"
#include "support/ToneFiles.h"

namespace
{
// What the transport should play, sample by sample (16-bit values; 0 = silence).
struct Expected
{
    std::vector<int> left, right;

    void silence(juce::int64 n)
    {
        left.insert(left.end(), (size_t) n, 0);
        right.insert(right.end(), (size_t) n, 0);
    }
    void tone(juce::int64 from, juce::int64 to)
    {
        for (auto i = from; i < to; ++i)
        {
            left.push_back(ToneFiles::value(i, 0));
            right.push_back(ToneFiles::value(i, 1));
        }
    }
    size_t size() const { return left.size(); }
};

struct TransportTest : ::testing::Test
{
    juce::TimeSliceThread thread { "read-ahead for tests" };  // outlives the read-ahead buffers
    MultipleAudioTransportSource transport;
    juce::File folder = TestEnvironment::freshFolder("transport");

    void SetUp() override { transport.setDither(1, 0, 1); }

    juce::File tone(const juce::String& name, juce::int64 samples, int bits = 16)
    {
        ToneFiles::Spec spec;
        spec.samples = samples;
        spec.bits = bits;
        return ToneFiles::write(folder.getChildFile(name), spec);
    }

    void addFile(const juce::File& file, juce::int64 start, juce::int64 end, int readAhead = 0)
    {
        juce::String error;
        auto reader = SourceReader::open(file, error);
        ASSERT_NE(reader, nullptr) << error;
        auto* entry = new posSource();
        entry->needsDither = reader->bitsPerSample != 16;
        entry->start = start;
        entry->end = end;
        const double rate = reader->sampleRate;
        entry->source = new juce::AudioFormatReaderSource(reader.release(), true);
        transport.addSource(entry, readAhead, readAhead > 0 ? &thread : nullptr, rate, 1.0);
    }

    void addSilence(juce::int64 samples, int readAhead = 0)
    {
        transport.addSource(PlaylistBuilder::makeSilence(samples), readAhead, readAhead > 0 ? &thread : nullptr,
                            44100.0, 1.0);
    }

    // Pulls `count` samples in blocks of `block` into one buffer.
    juce::AudioBuffer<float> pull(int count, int block, bool waitForBuffers = false)
    {
        juce::AudioBuffer<float> out(2, count);
        out.clear();
        for (int done = 0; done < count; done += block)
        {
            const int n = std::min(block, count - done);
            if (waitForBuffers)
                EXPECT_TRUE(transport.waitUntilBuffered(n, 10000));
            transport.getNextAudioBlock(juce::AudioSourceChannelInfo(&out, done, n));
        }
        return out;
    }

    // Compares output samples [from, from + count) with expected samples
    // [expectedFrom, ...), as exact 16-bit values.
    static void expectSamples(const juce::AudioBuffer<float>& out, int from, const Expected& e, size_t expectedFrom,
                              int count)
    {
        for (int i = 0; i < count; ++i)
        {
            const size_t k = expectedFrom + (size_t) i;
            ASSERT_LT(k, e.size());
            ASSERT_EQ(out.getSample(0, from + i) * 32768.0f, (float) e.left[k]) << "sample " << k;
            ASSERT_EQ(out.getSample(1, from + i) * 32768.0f, (float) e.right[k]) << "sample " << k;
        }
    }

    static bool onSixteenBitGrid(const juce::AudioBuffer<float>& out, int from, int count)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = from; i < from + count; ++i)
            {
                const float v = out.getSample(c, i) * 32768.0f;
                if (v != std::round(v))
                    return false;
            }
        return true;
    }
};

// Entries chain seamlessly, whatever the block size: silence, a file range,
// a very short silence, another range of the same file.
TEST_F(TransportTest, EntriesPlayBackToBackSampleExactAcrossBlocks)
{
    const auto file = tone("a.wav", 5000);
    Expected e;
    e.silence(300);
    e.tone(1000, 1700);
    e.silence(7);
    e.tone(40, 2000);

    for (int block : { 512, 64, 1, 333 })
    {
        SCOPED_TRACE(block);
        transport.deleteSources();
        addSilence(300);
        addFile(file, 1000, 1700);
        addSilence(7);
        addFile(file, 40, 2000);
        transport.prepareToPlay(block, 44100.0);
        ASSERT_EQ(transport.getNumEntries(), 4);

        transport.start();
        ASSERT_TRUE(transport.isPlaying());
        const int total = (int) e.size();
        auto out = pull(total + 1000, block);

        // The first 256 samples fade in; the fade covers the leading silence here.
        expectSamples(out, 0, e, 0, total);
        // The playlist ran out: the rest is silence and playback has ended.
        EXPECT_EQ(out.getMagnitude(total, 1000), 0.0f);
        EXPECT_FALSE(transport.isPlaying());
        EXPECT_EQ(transport.getNextReadPosition(), total);
    }
}

// A 512-sample block starting 200 samples before an entry's end takes 200
// from it; a following entry of 100 samples gives 100, the next the rest.
TEST_F(TransportTest, OneBlockSpansThreeEntries)
{
    const auto file = tone("b.wav", 5000);
    addFile(file, 0, 1000);
    addFile(file, 3000, 3100);
    addFile(file, 4000, 4900);
    transport.prepareToPlay(512, 44100.0);
    transport.setNextReadPosition(800);
    transport.start();

    auto first = pull(512, 512);  // fades in; no need to check it
    (void) first;
    transport.setNextReadPosition(800);
    auto out = pull(512, 512);
    Expected e;
    e.tone(800, 1000);
    e.tone(3000, 3100);
    e.tone(4000, 4212);
    expectSamples(out, 0, e, 0, 512);
    EXPECT_EQ(transport.getCurrentIndex(), 2);
    EXPECT_EQ(transport.getNextReadPosition(), 800 + 512);
}

TEST_F(TransportTest, FadeInOnStartAndFadeOutOnStop)
{
    const auto file = tone("c.wav", 20000);
    addFile(file, 0, 20000);
    transport.prepareToPlay(1024, 44100.0);
    transport.start();
    auto out = pull(1024, 1024);
    Expected e;
    e.tone(0, 2048);
    for (int i = 0; i < 256; ++i)
        EXPECT_NEAR(out.getSample(0, i) * 32768.0f, e.left[(size_t) i] * (i / 256.0f), 0.01f) << i;
    expectSamples(out, 256, e, 256, 1024 - 256);

    // Prepared but nothing pulls blocks: stop waits about a second for the
    // faded-out block, then returns; that block follows.
    transport.stop();
    EXPECT_FALSE(transport.isPlaying());
    out = pull(1024, 1024);
    for (int i = 0; i < 256; ++i)
        EXPECT_NEAR(out.getSample(1, i) * 32768.0f, e.right[(size_t) (1024 + i)] * (1.0f - i / 256.0f), 0.01f) << i;
    EXPECT_EQ(out.getMagnitude(256, 1024 - 256), 0.0f);
    // Stopped: silence, and the position does not move.
    const auto position = transport.getNextReadPosition();
    out = pull(1024, 1024);
    EXPECT_EQ(out.getMagnitude(0, 1024), 0.0f);
    EXPECT_EQ(transport.getNextReadPosition(), position);
}

TEST_F(TransportTest, StopWithoutAnyBlockPullerReturnsAtOnce)
{
    addSilence(1000);
    transport.start();  // never prepared: no device
    EXPECT_TRUE(transport.isPlaying());
    transport.stop();
    EXPECT_FALSE(transport.isPlaying());
}

TEST_F(TransportTest, SeekingOnThePlaylist)
{
    const auto file = tone("d.wav", 3000);
    addSilence(1000);
    addFile(file, 500, 2500);  // 2000 samples
    addSilence(0);
    addSilence(300);
    transport.prepareToPlay(256, 44100.0);

    struct Case { juce::int64 to; int index; juce::int64 expected; };
    for (const auto& c : std::vector<Case> { { 0, 0, 0 }, { 999, 0, 999 }, { 1000, 1, 1000 }, { 2999, 1, 2999 },
                                             { 3000, 3, 3000 }, { 3299, 3, 3299 } })
    {
        transport.setNextReadPosition(c.to);
        EXPECT_EQ(transport.getCurrentIndex(), c.index) << c.to;
        EXPECT_EQ(transport.getNextReadPosition(), c.expected) << c.to;
    }
    // Past the end nothing changes.
    transport.setNextReadPosition(1500);
    transport.setNextReadPosition(3300);
    EXPECT_EQ(transport.getNextReadPosition(), 1500);

    transport.setPosition(1500.0 / 44100.0);
    EXPECT_EQ(transport.getNextReadPosition(), 1500);
    EXPECT_DOUBLE_EQ(transport.getCurrentPosition(), 1500.0 / 44100.0);

    // Playing from a seek gives the file's samples from there.
    transport.setNextReadPosition(1700);
    transport.start();
    pull(256, 256);
    auto out = pull(256, 256);
    Expected e;
    e.tone(500 + 700 + 256, 500 + 700 + 512);
    expectSamples(out, 0, e, 0, 256);
}

TEST_F(TransportTest, TwentyFourBitEntriesAreDitheredSixteenBitOnesAreNot)
{
    // A 24-bit file whose samples lie between the 16-bit steps.
    const auto file24 = folder.getChildFile("off-grid.wav");
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> w(
            wav.createWriterFor(new juce::FileOutputStream(file24), 44100.0, 2, 24, {}, 0));
        ASSERT_NE(w, nullptr);
        std::vector<int> l(4000), r(4000);
        for (size_t i = 0; i < l.size(); ++i)
        {
            l[i] = (ToneFiles::value((juce::int64) i, 0) * 256 + 77) * 256;
            r[i] = (ToneFiles::value((juce::int64) i, 1) * 256 + 131) * 256;
        }
        const int* channels[] = { l.data(), r.data(), nullptr };
        ASSERT_TRUE(w->write(channels, 4000));
    }
    const auto file16 = tone("e.wav", 4000);

    addFile(file24, 0, 4000);
    addFile(file16, 0, 4000);
    transport.prepareToPlay(512, 44100.0);
    EXPECT_TRUE(transport.getEntry(0).needsDither);
    EXPECT_FALSE(transport.getEntry(1).needsDither);

    transport.start();
    auto out = pull(3584, 512);  // seven blocks inside the 24-bit entry
    EXPECT_TRUE(onSixteenBitGrid(out, 0, 3584));
    EXPECT_GT(out.getMagnitude(0, 3584), 0.1f);

    // A block that ends in the 16-bit entry is left as it is: the 24-bit
    // part keeps its fine steps, the 16-bit part its exact values.
    out = pull(512, 512);
    EXPECT_FALSE(onSixteenBitGrid(out, 0, 416));
    Expected e;
    e.tone(0, 96);
    expectSamples(out, 416, e, 0, 96);
}

TEST_F(TransportTest, ReadAheadBuffersPlayTheSameSamples)
{
    thread.startThread();
    const auto file = tone("f.wav", 100000);
    addSilence(5880, 32768);
    addFile(file, 588 * 3, 588 * 100 + 100, 32768);
    addFile(file, 588 * 100 + 100, 90000, 32768);
    transport.prepareToPlay(480, 44100.0);

    Expected e;
    e.silence(5880);
    e.tone(588 * 3, 90000);
    transport.start();
    auto out = pull((int) e.size(), 480, true);
    expectSamples(out, 0, e, 0, (int) e.size());
}

TEST_F(TransportTest, AtTheEndPlayStopsAgainAtOnce)
{
    const auto file = tone("g.wav", 1000);
    addFile(file, 0, 1000);
    transport.prepareToPlay(512, 44100.0);
    transport.start();
    pull(1024, 512);
    EXPECT_FALSE(transport.isPlaying());
    EXPECT_EQ(transport.getNextReadPosition(), 1000);

    transport.start();
    EXPECT_TRUE(transport.isPlaying());
    auto out = pull(512, 512);
    EXPECT_FALSE(transport.isPlaying());
    EXPECT_EQ(out.getMagnitude(0, 512), 0.0f);
    EXPECT_EQ(transport.getNextReadPosition(), 1000);
}

TEST_F(TransportTest, AddingEndsPlaybackDeletingEmptiesThePlaylist)
{
    addSilence(1000);
    transport.prepareToPlay(512, 44100.0);
    transport.start();
    ASSERT_TRUE(transport.isPlaying());
    addSilence(1000);
    EXPECT_FALSE(transport.isPlaying());

    // No playlist: play does nothing.
    transport.deleteSources();
    EXPECT_EQ(transport.getNumEntries(), 0);
    transport.start();
    EXPECT_FALSE(transport.isPlaying());
    EXPECT_EQ(transport.getNextReadPosition(), 0);
    EXPECT_EQ(transport.getCurrentPosition(), 0.0);
}

// The output stopped and started again (closed and reopened, or changed to
// another device, block size or sample rate) while the transport played:
// the playlist and its place stay, and playback goes on from there, fading
// in again; at the sources' rate sample-exact, at another through a
// resampler that goes again when the rate comes back.
TEST_F(TransportTest, ReleasingKeepsThePlaylistAndPlaybackGoesOnFromThere)
{
    thread.startThread();
    const auto file = tone("j.wav", 60000);
    addSilence(1000, 32768);
    addFile(file, 2000, 50000, 32768);
    const auto* fileSource = transport.getEntry(1).source;
    transport.prepareToPlay(512, 44100.0);
    transport.start();
    pull(4096, 512, true);

    struct Case { const char* output; int block; double rate; };
    for (const auto& c : std::vector<Case> { { "another block size", 256, 44100.0 },
                                             { "another sample rate", 480, 48000.0 },
                                             { "the sources' rate again", 1024, 44100.0 },
                                             { "the same output reopened", 1024, 44100.0 } })
    {
        SCOPED_TRACE(c.output);
        const double before = transport.getCurrentPosition();
        transport.releaseResources();
        EXPECT_EQ(transport.getNumEntries(), 2);
        EXPECT_EQ(transport.getEntry(1).source, fileSource);
        EXPECT_DOUBLE_EQ(transport.getCurrentPosition(), before);

        transport.prepareToPlay(c.block, c.rate);
        EXPECT_TRUE(transport.isPlaying());
        // Counted in whole samples of the output's rate.
        EXPECT_NEAR(transport.getCurrentPosition(), before, 1.0 / 44100.0);
        const juce::int64 from = transport.getEntry(1).source->getNextReadPosition();

        auto out = pull(c.block * 4, c.block, true);
        EXPECT_TRUE(transport.isPlaying());
        EXPECT_NEAR(transport.getCurrentPosition(), before + 4 * c.block / c.rate, 8 / c.rate);
        if (c.rate == 44100.0)
        {
            Expected e;
            e.tone(from, from + c.block * 4);
            for (int i = 0; i < 256; ++i)
                ASSERT_NEAR(out.getSample(0, i) * 32768.0f, e.left[(size_t) i] * (i / 256.0f), 0.01f) << i;
            expectSamples(out, 256, e, 256, c.block * 4 - 256);
        }
        else
        {
            EXPECT_GT(out.getMagnitude(0, c.block * 4), 0.1f);
        }
    }
}

TEST_F(TransportTest, OtherOutputRatesConvertPositions)
{
    const auto file = tone("h.wav", 88200);
    addFile(file, 0, 88200);
    transport.prepareToPlay(512, 48000.0);
    transport.setPosition(1.0);
    EXPECT_EQ(transport.getEntry(0).source->getNextReadPosition(), 44100);
    EXPECT_EQ(transport.getNextReadPosition(), 48000);
    EXPECT_NEAR(transport.getCurrentPosition(), 1.0, 1e-9);

    transport.start();
    auto out = pull(4096, 512);
    EXPECT_GT(out.getMagnitude(512, 4096 - 512), 0.1f);
}

TEST_F(TransportTest, GainsRampToTheirTargets)
{
    const auto file = tone("i.wav", 10000);
    addFile(file, 0, 10000);
    transport.prepareToPlay(512, 44100.0);
    transport.start();
    pull(512, 512);
    transport.setGain(0.5f);
    transport.setGain(7, 0.0f);  // no such entry: ignored
    auto ramp = pull(512, 512);
    auto half = pull(512, 512);
    Expected e;
    e.tone(512, 1536);
    EXPECT_NEAR(ramp.getSample(0, 0) * 32768.0f, (float) e.left[0], 0.01f);
    for (int i = 0; i < 512; ++i)
        ASSERT_NEAR(half.getSample(0, i) * 32768.0f, e.left[(size_t) (512 + i)] * 0.5f, 0.01f);
}
}
