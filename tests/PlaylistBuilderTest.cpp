#include <gtest/gtest.h>

#include "model/CDItem.h"
#include "model/SourceReader.h"
#include "playback/PlaylistBuilder.h"
#include "support/FlacFiles.h"
#include "support/TestEnvironment.h"
#include "support/ToneFiles.h"

namespace
{
struct PlaylistBuilderTest : ::testing::Test
{
    CDItem cd;
    MultipleAudioTransportSource transport;
    juce::File folder = TestEnvironment::freshFolder("playlist");

    void TearDown() override { transport.releaseResources(); }

    juce::File tone(const juce::String& name, juce::int64 samples, int bits = 16, double rate = 44100.0)
    {
        ToneFiles::Spec spec;
        spec.samples = samples;
        spec.bits = bits;
        spec.sampleRate = rate;
        return ToneFiles::write(folder.getChildFile(name), spec);
    }

    IndexItemPtr fileRow(const juce::File& file, int frames, int leftover, int fileOffset = 0, int indexOffset = 0)
    {
        auto row = makeIndexItem();
        row->track = cd.items.size() + 1;
        row->index = 1;
        row->length = CDDuration(frames);
        row->leftoverSamples = leftover;
        row->fileOffset = CDDuration(fileOffset);
        row->indexOffset = indexOffset;
        row->fileDir = file.getParentDirectory().getFullPathName();
        row->fileName = file.getFileName();
        cd.items.add(row);
        return row;
    }

    IndexItemPtr pauseRow(int frames)
    {
        auto row = makeIndexItem();
        row->index = 0;
        row->length = CDDuration(frames);
        cd.items.add(row);
        return row;
    }

    bool build(juce::String& error) { return PlaylistBuilder::build(cd, transport, nullptr, error, 0); }

    std::vector<juce::int64> lengths() const
    {
        std::vector<juce::int64> out;
        for (int i = 0; i < transport.getNumEntries(); ++i)
            out.push_back(transport.getEntry(i).length());
        return out;
    }
};

TEST_F(PlaylistBuilderTest, PregapIndexOffsetAndFileRange)
{
    const auto file = tone("a.wav", 588 * 300);
    fileRow(file, 200, 0, 40, 10);
    juce::String error;
    ASSERT_TRUE(build(error)) << error;
    EXPECT_EQ(lengths(), (std::vector<juce::int64> { 88200, 5880, 588 * 200 }));
    EXPECT_EQ(transport.getEntry(2).start, 588 * 40);
    EXPECT_EQ(transport.getEntry(2).end, 588 * 240);
    EXPECT_FALSE(transport.getEntry(2).needsDither);
}

// The whole playlist, pulled sample by sample, is the disc's audio by the row
// audio rule: index offset silence, leftover samples carried into the next
// row (a file or a pause), pauses as silence.
TEST_F(PlaylistBuilderTest, PlaysTheRowsAsTheDiscHoldsThem)
{
    const auto a = tone("a.wav", 588 * 10 + 100);
    const auto b = tone("b.flac", 588 * 20);
    fileRow(a, 10, 100, 0, 2);   // ends 100 samples into a frame
    fileRow(b, 5, 50, 3);        // 5 x 588 + 50 - 100 samples from sample 3 x 588
    pauseRow(3);                 // 3 x 588 - 50
    fileRow(b, 4, 0, 10);        // 4 x 588 - 0
    juce::String error;
    ASSERT_TRUE(build(error)) << error;

    std::vector<int> expected;
    const auto silence = [&](juce::int64 n) { expected.insert(expected.end(), (size_t) n, 0); };
    const auto range = [&](juce::int64 from, juce::int64 count) {
        for (auto i = from; i < from + count; ++i)
            expected.push_back(ToneFiles::value(i, 0));
    };
    silence(150 * 588);
    silence(2 * 588);
    range(0, 588 * 10 + 100);
    range(3 * 588, 5 * 588 + 50 - 100);
    silence(3 * 588 - 50);
    range(10 * 588, 4 * 588);

    transport.prepareToPlay(441, 44100.0);
    transport.start();
    const int total = (int) expected.size();
    juce::AudioBuffer<float> out(2, total + 441);
    out.clear();
    for (int done = 0; done < total + 441; done += 441)
        transport.getNextAudioBlock(juce::AudioSourceChannelInfo(&out, done, 441));
    for (int i = 0; i < total; ++i)
        ASSERT_EQ(out.getSample(0, i) * 32768.0f, (float) expected[(size_t) i]) << "sample " << i;
    EXPECT_EQ(out.getMagnitude(total, 441), 0.0f);
    EXPECT_FALSE(transport.isPlaying());
}

TEST_F(PlaylistBuilderTest, TwoFilesWithoutPauseCarryTheLeftover)
{
    const auto a = tone("a.wav", 588 * 200 + 100);
    const auto b = tone("b.wav", 588 * 200);
    fileRow(a, 200, 100);
    fileRow(b, 199, 0);
    juce::String error;
    ASSERT_TRUE(build(error)) << error;
    EXPECT_EQ(lengths(), (std::vector<juce::int64> { 88200, 588 * 200 + 100, 588 * 199 - 100 }));
}

TEST_F(PlaylistBuilderTest, DitherOnlyForSourcesThatAreNot16Bit)
{
    fileRow(tone("a.wav", 588 * 10, 24), 10, 0);
    fileRow(tone("b.aiff", 588 * 10, 16), 10, 0);
    fileRow(tone("c.wav", 588 * 10, 8), 10, 0);
    juce::String error;
    ASSERT_TRUE(build(error)) << error;
    ASSERT_EQ(transport.getNumEntries(), 4);
    EXPECT_TRUE(transport.getEntry(1).needsDither);
    EXPECT_FALSE(transport.getEntry(2).needsDither);
    EXPECT_TRUE(transport.getEntry(3).needsDither);
}

// A source at another rate plays converted, as the finish writes it: the
// same samples from the start; after a jump into the middle the resampler
// starts again there and may differ in the lowest bit.
TEST_F(PlaylistBuilderTest, ConvertedSourcesPlayWhatTheFinishWrites)
{
    ToneFiles::Spec spec;
    spec.sampleRate = 96000;
    spec.bits = 24;
    spec.samples = 96000 * 3 + 5;
    const auto file = ToneFiles::writeSignal(folder.getChildFile("hd.wav"), spec, [](juce::int64 i, int c) {
        return 0.4 * std::sin(0.0021 * (double) (i * i % 1000003) + c) ;
    });
    juce::String error;
    auto finish = SourceReader::openForDisc(file, error);   // the reader the image writer uses
    ASSERT_NE(finish, nullptr) << error;
    const juce::int64 length = finish->lengthInSamples;
    ASSERT_EQ(length, SourceFormat::convertedLength(spec.samples, 96000));
    fileRow(file, (int) (length / 588), (int) (length % 588));
    ASSERT_TRUE(build(error)) << error;
    ASSERT_EQ(lengths(), (std::vector<juce::int64> { 88200, length }));
    EXPECT_FALSE(transport.getEntry(1).needsDither);

    std::vector<int> l((size_t) length), r((size_t) length);
    int* chans[2] = { l.data(), r.data() };
    ASSERT_TRUE(finish->read(chans, 2, 0, (int) length, true));

    transport.prepareToPlay(4410, 44100.0);
    const auto play = [&](juce::int64 from, int count, int tolerance, int skip) {
        juce::AudioBuffer<float> out(2, 4410);
        for (int done = 0; done < count; done += 4410)
        {
            transport.getNextAudioBlock(juce::AudioSourceChannelInfo(&out, 0, 4410));
            for (int i = 0; i < 4410; ++i)
            {
                const juce::int64 at = from + done + i;
                if (done + i < skip || at >= length)
                    continue;
                for (int c = 0; c < 2; ++c)
                {
                    const int want = (c == 0 ? l : r)[(size_t) at] >> 16;
                    const int got = juce::roundToInt(out.getSample(c, i) * 32768.0f);
                    ASSERT_LE(std::abs(got - want), tolerance) << "sample " << at;
                }
            }
        }
    };
    // From the start (behind the pregap and the fade-in).
    transport.setNextReadPosition(88200);
    transport.start();
    play(0, 44100 * 2, 0, 256);
    // A jump into the middle: after the fade-in, the lowest bit at most.
    transport.setPosition(2.0 + 1.2345);
    play((juce::int64) (1.2345 * 44100), 44100, 1, 256);
}

// The program's own audio image plays through the raw format.
TEST_F(PlaylistBuilderTest, DdpAudioImagePlaysAsRawAudio)
{
    const auto image = folder.getChildFile("IMAGE.DAT");
    {
        juce::FileOutputStream out(image);
        for (int i = 0; i < 588 * 4; ++i)
        {
            out.writeShort((short) ToneFiles::value(i, 0));
            out.writeShort((short) ToneFiles::value(i, 1));
        }
    }
    fileRow(image, 4, 0);
    juce::String error;
    ASSERT_TRUE(build(error)) << error;
    ASSERT_EQ(transport.getNumEntries(), 2);
    EXPECT_FALSE(transport.getEntry(1).needsDither);
    EXPECT_EQ(transport.getEntry(1).length(), 588 * 4);
}

// Rows that go on in the image where the row before stopped (index points,
// a pause that holds audio, the next track) play from one entry, as the
// disc holds them; a row further on in the image starts an entry of its own.
// A row of such a run that reads past the image's end stops the rebuild, the
// run before it staying.
TEST_F(PlaylistBuilderTest, RowsThatGoOnInTheImagePlayFromOneEntry)
{
    const auto image = folder.getChildFile("IMAGE.DAT");
    {
        juce::FileOutputStream out(image);
        for (int i = 0; i < 588 * 30; ++i)
        {
            out.writeShort((short) ToneFiles::value(i, 0));
            out.writeShort((short) ToneFiles::value(i, 1));
        }
    }
    fileRow(image, 10, 0, 0);
    fileRow(image, 3, 0, 10)->index = 2;
    fileRow(image, 2, 0, 13)->index = 0;
    fileRow(image, 5, 0, 15);
    fileRow(image, 4, 0, 24);    // frames 20 to 23 left out
    juce::String error;
    ASSERT_TRUE(build(error)) << error;
    EXPECT_EQ(lengths(), (std::vector<juce::int64> { 88200, 588 * 20, 588 * 4 }));

    transport.prepareToPlay(441, 44100.0);
    transport.start();
    const int pregap = 150 * 588, total = pregap + 588 * 24;
    juce::AudioBuffer<float> out(2, total + 441);
    for (int done = 0; done < total; done += 441)
        transport.getNextAudioBlock(juce::AudioSourceChannelInfo(&out, done, 441));
    EXPECT_EQ(out.getMagnitude(0, pregap), 0.0f);
    for (int i = 0; i < 588 * 24; ++i)
    {
        const int from = i < 588 * 20 ? i : i + 588 * 4;
        ASSERT_EQ(out.getSample(1, pregap + i) * 32768.0f, (float) ToneFiles::value(from, 1)) << "sample " << i;
    }
    transport.stop();

    cd.items.clear();
    fileRow(image, 10, 0, 0);
    fileRow(image, 21, 0, 10);   // 1 frame past the end
    EXPECT_FALSE(build(error));
    EXPECT_EQ(error, "File " + image.getFullPathName()
                         + " no longer holds the audio of track 2 index 1: it is shorter than when it was added.");
    EXPECT_EQ(lengths(), (std::vector<juce::int64> { 88200, 588 * 10 }));
}

// A source that is gone, no longer opens with its own format, changed to a
// rate the disc cannot take or lost samples stops the rebuild with a message; nothing is ever
// played as raw data. The entries before that row stay.
TEST_F(PlaylistBuilderTest, SourceErrorsStopTheRebuildWithAMessage)
{
    const auto good = tone("good.wav", 588 * 10);
    const auto garbage = folder.getChildFile("garbage.wav");
    garbage.replaceWithText(juce::String::repeatedString("not audio ", 5000));
    const auto rate = tone("rate.wav", 588 * 10, 16, 7999.0);
    const auto shortFile = tone("short.wav", 588 * 5);
    const auto missing = folder.getChildFile("missing.wav");
    const auto mp3 = folder.getChildFile("song.mp3");
    mp3.replaceWithText("ID3");

    struct Case { juce::File file; juce::String message; };
    const std::vector<Case> cases {
        { missing, "File " + missing.getFullPathName() + " does not exist." },
        { garbage, "Error opening file: " + garbage.getFullPathName() + "." },
        { rate, "File " + rate.getFullPathName() + " has a sample rate of 7999 Hz; rates from 8000 to 384000 Hz are supported." },
        { shortFile, "File " + shortFile.getFullPathName()
                         + " no longer holds the audio of track 2 index 1: it is shorter than when it was added." },
        { mp3, "File " + mp3.getFullPathName() + " is not a WAV, AIFF or FLAC file." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file.getFileName().toStdString());
        cd.items.clear();
        fileRow(good, 10, 0);
        fileRow(c.file, 10, 0, 0, 10);
        fileRow(good, 10, 0);
        juce::String error;
        EXPECT_FALSE(build(error));
        EXPECT_EQ(error, c.message);
        // The pregap, the first file and the second row's index offset.
        EXPECT_EQ(lengths(), (std::vector<juce::int64> { 88200, 5880, 5880 }));
    }
}
}

// A FLAC source cut short is refused when the playlist is built; damage
// further in is reported once, by the transport, when playback reaches it.
TEST_F(PlaylistBuilderTest, DamagedFlacSourcesAreReported)
{
    const auto cut = FlacFiles::write(folder.getChildFile("cut.flac"), 588 * 100, 16, 2);
    FlacFiles::cut(cut, cut.getSize() / 2);
    fileRow(cut, 100, 0);
    juce::String error;
    EXPECT_FALSE(build(error));
    EXPECT_TRUE(error.startsWith("File " + cut.getFullPathName() + " is damaged or incomplete: ")) << error;

    const auto playThrough = [&](const juce::File& file) {
        cd.items.clear();
        fileRow(file, 100, 0);
        juce::String e;
        EXPECT_TRUE(build(e)) << e;
        transport.prepareToPlay(4410, 44100.0);
        transport.start();
        juce::AudioBuffer<float> out(2, 4410);
        for (int done = 0; done < 588 * 250; done += 4410)
            transport.getNextAudioBlock(juce::AudioSourceChannelInfo(&out, 0, 4410));
    };

    playThrough(FlacFiles::write(folder.getChildFile("good.flac"), 588 * 100, 16, 2));
    EXPECT_TRUE(transport.takeSourceFailure().isEmpty());

    const auto spoilt = FlacFiles::write(folder.getChildFile("spoilt.flac"), 588 * 100, 16, 2);
    FlacFiles::spoil(spoilt, spoilt.getSize() / 2, 2);
    playThrough(spoilt);
    const auto failure = transport.takeSourceFailure();
    EXPECT_TRUE(failure.startsWith("File " + spoilt.getFullPathName() + " is damaged or incomplete: ")) << failure;
    EXPECT_TRUE(transport.takeSourceFailure().isEmpty()) << "reported once";
}
