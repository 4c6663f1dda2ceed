/*
 * Exercises CDItem::addAudioFile on files written into a fresh folder, a RecordingPrompter that
 * records each box and answers it from a queue, and stored pause and index-offset settings. The
 * cases check the rows produced (a pause row with index 0 and no file before each later track,
 * then the file row), lengths in CD frames of 588 samples with leftover samples, and the accepted
 * formats. They also check the two ways a file is refused: a warning box, or its name added to the
 * refused list when it needs conversion. The remaining cases cover consent to conversion,
 * hand-written damaged WAVE headers and truncated files.
 */
#include <gtest/gtest.h>

#include "model/CDItem.h"
#include "support/RecordingPrompter.h"
#include "support/TestEnvironment.h"
#include "support/ToneFiles.h"

namespace
{
struct AddAudioFile : ::testing::Test
{
    RecordingPrompter prompter;
    CDItem cd;
    juce::File folder = TestEnvironment::freshFolder("add-audio-file");

    // The values pass through getIntValue, so "-5" gives -5 and any text that is not a number
    // gives 0.
    ProjectSettings stored;  // "defaultpause" and "indexoffset" as the caller reads them

    // Every test starts with a 150-frame default pause and an index offset of 10.
    void SetUp() override { setPause("150", "10"); }

    void setPause(const juce::String& pause, const juce::String& offset)
    {
        stored.defaultPause = pause.getIntValue();
        stored.indexOffset = offset.getIntValue();
    }

    const ProjectSettings& settings() const { return stored; }

    // By default one second at 44.1 kHz: 44100 samples, 75 frames of 588 samples.
    juce::File file(const juce::String& name, juce::int64 samples = 44100, ToneFiles::Spec spec = {})
    {
        spec.samples = samples;
        return ToneFiles::write(folder.getChildFile(name), spec);
    }
};
}

TEST_F(AddAudioFile, FirstFileThenSecond)
{
    int pos = 1;
    juce::String refused;
    // One row is inserted at position 1, so pos advances by one to 2.
    EXPECT_EQ(cd.addAudioFile(file("one.wav"), pos, refused, prompter, settings()), 1);
    EXPECT_EQ(pos, 2);
    ASSERT_EQ(cd.items.size(), 1);
    const auto first = cd.items[0];
    EXPECT_EQ(first->track, 1);
    EXPECT_EQ(first->index, 1);
    EXPECT_EQ(first->indexOffset, 10);
    EXPECT_EQ(first->fileName, "one.wav");
    EXPECT_EQ(first->fileDir, folder.getFullPathName());
    EXPECT_EQ(first->length.getTimeInFrames(), 75);

    pos = cd.getItemSize();
    // The second file adds two rows, a pause row and its file row, so pos ends two further on.
    EXPECT_EQ(cd.addAudioFile(file("two.wav"), pos, refused, prompter, settings()), 2);
    EXPECT_EQ(pos, 4);
    ASSERT_EQ(cd.items.size(), 3);
    EXPECT_EQ(cd.items[1]->index, 0);
    EXPECT_EQ(cd.items[1]->track, 2);
    // The pause row is as long as defaultPause, 150 frames or two seconds at 75 frames a second.
    EXPECT_EQ(cd.items[1]->length.getTimeInFrames(), 150);
    EXPECT_FALSE(cd.items[1]->hasFile());
    EXPECT_EQ(cd.items[2]->index, 1);
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_TRUE(refused.isEmpty());
}

TEST_F(AddAudioFile, PauseSettings)
{
    struct Case
    {
        const char* pause;
        int rowsForTwoFiles;
        int indexOffset;
    };
    // With a pause of 150 or 75 each later file gets a pause row, giving three rows for two files.
    // With 0 or -5 no pause row is added; the last row's indexOffset is then 0 for "0" but stays
    // 10 for "-5".
    const Case cases[] = { { "150", 3, 10 }, { "0", 2, 0 }, { "-5", 2, 10 }, { "75", 3, 10 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pause);
        setPause(c.pause, "10");
        CDItem project;
        int pos = 1;
        juce::String refused;
        project.addAudioFile(file("a.wav", 1000), pos, refused, prompter, settings());
        project.addAudioFile(file("b.wav", 1000), pos, refused, prompter, settings());
        EXPECT_EQ(project.items.size(), c.rowsForTwoFiles);
        EXPECT_EQ(pos, 1 + c.rowsForTwoFiles);
        EXPECT_EQ(project.items.getLast()->indexOffset, c.indexOffset);
        EXPECT_EQ(project.items.getLast()->track, 2);
    }
}

TEST_F(AddAudioFile, LengthCarriesTheLeftover)
{
    int pos = 1;
    juce::String refused;
    cd.addAudioFile(file("three-seconds.wav", 3 * 44100), pos, refused, prompter, settings());
    // 3 × 44100 = 132300 samples, exactly 225 × 588, so nothing is left over.
    EXPECT_EQ(cd.items[0]->length.getTimeInFrames(), 225);
    EXPECT_EQ(cd.items[0]->leftoverSamples, 0);

    cd.items[0]->leftoverSamples = 500;
    setPause("0", "10");
    // The 500 samples left over from the row before are added to this file's 1000, giving 1500 = 2
    // × 588 + 324: two frames with 324 left.
    cd.addAudioFile(file("short.wav", 1000), pos, refused, prompter, settings());
    EXPECT_EQ(cd.items[1]->length.getTimeInFrames(), 2);
    EXPECT_EQ(cd.items[1]->leftoverSamples, 324);
}

TEST_F(AddAudioFile, AcceptedKinds)
{
    struct Case
    {
        const char* name;
        int bits;
        int channels;
    };
    // The extension is matched without regard to case (v.WAV, y.AIF, w.FLAC); each file holds 588
    // samples, one frame.
    const Case cases[] = { { "mono16.wav", 16, 1 }, { "stereo24.wav", 24, 2 }, { "eight.wav", 8, 2 },
                           { "int32.wav", 32, 2 }, { "x.aiff", 16, 2 }, { "y.AIF", 24, 1 },
                           { "z.aifc", 16, 2 }, { "w.FLAC", 16, 2 }, { "v.WAV", 16, 2 } };
    int pos = 1;
    juce::String refused;
    for (const auto& c : cases)
    {
        ToneFiles::Spec spec;
        spec.bits = c.bits;
        spec.channels = c.channels;
        EXPECT_GT(cd.addAudioFile(file(c.name, 588, spec), pos, refused, prompter, settings()), 0) << c.name;
    }
    EXPECT_TRUE(prompter.shown.empty()) << prompter.messages().joinIntoString("|");
}

TEST_F(AddAudioFile, Refusals)
{
    ToneFiles::Spec rate;
    rate.sampleRate = 400000;
    ToneFiles::Spec six;
    six.channels = 6;

    const auto rateFile = file("fast.wav", 100, rate);
    int pos = 1;
    // The refused list starts as "x", so each refused name is appended after CR LF. A 400 kHz file
    // offered with consent is only listed there, with no box.
    juce::String refused = "x";
    EXPECT_EQ(cd.addAudioFile(rateFile, pos, refused, prompter, settings(), true), 0);
    EXPECT_EQ(refused, "x\r\nfast.wav");
    EXPECT_TRUE(prompter.shown.empty());

    // One queued "OK" for each of the five boxes that follow.
    for (int box = 0; box < 5; ++box)
        prompter.answer("OK");
    // 64-bit floating point, which no reader here takes (sox writes it).
    const auto floatFile = folder.getChildFile("float.wav");
    juce::ChildProcess sox;
    // Needs the sox program on the PATH; without it the test stops at this assertion.
    ASSERT_TRUE(sox.start(juce::StringArray { "sox", "-n", "-r", "44100", "-b", "64", "-e", "floating-point", "-c", "2",
                                              floatFile.getFullPathName(), "synth", "0.01", "sine", "440" }));
    sox.waitForProcessToFinish(30000);
    ASSERT_TRUE(floatFile.existsAsFile());
    EXPECT_EQ(cd.addAudioFile(floatFile, pos, refused, prompter, settings(), true), 0);
    const auto sixFile = file("six.aiff", 100, six);
    EXPECT_EQ(cd.addAudioFile(sixFile, pos, refused, prompter, settings()), 0);
    const auto noise = folder.getChildFile("noise.flac");
    noise.replaceWithText("no flac here");
    EXPECT_EQ(cd.addAudioFile(noise, pos, refused, prompter, settings()), 0);
    const auto other = file("tone.ogg", 100);
    EXPECT_EQ(cd.addAudioFile(other, pos, refused, prompter, settings()), 0);
    const auto image = folder.getChildFile("IMAGE.DAT");
    image.replaceWithText("0123");
    EXPECT_EQ(cd.addAudioFile(image, pos, refused, prompter, settings()), 0);

    // Channel counts and unreadable files get a box even when consent is given, as the float file
    // shows.
    EXPECT_EQ(prompter.messages(), juce::StringArray({
        "Error opening file: float.wav.",
        "File six.aiff is not a valid aif file, invalid number of channels.",
        "Error opening file: noise.flac.",
        "Error opening file: tone.ogg.",
        "Error opening file: IMAGE.DAT.",
    }));
    for (const auto& r : prompter.shown)
    {
        EXPECT_EQ(r.title, "Error!");
        EXPECT_EQ(r.icon, Prompter::Icon::warning);
        EXPECT_EQ(r.buttons, juce::StringArray("OK"));
    }
    EXPECT_TRUE(cd.items.isEmpty());
    EXPECT_EQ(pos, 1);
}

TEST_F(AddAudioFile, FilesToConvertNeedConsentAndTakeTheirConvertedLength)
{
    struct Case
    {
        const char* name;
        double rate;
        int bits;
        bool floats;
        juce::int64 samples, converted;
    };
    // The converted length is samples × 44100 / rate rounded half up: 48001 gives 44100.92, so
    // 44101; 192017 at 96 kHz gives 88207.8, so 88208; 8000 samples at 8 kHz give 44100. A
    // floating-point file at 44.1 kHz still needs consent.
    const Case cases[] = {
        { "a.wav", 48000, 24, false, 48000 + 1, 44101 },       // 44100.92
        { "b.flac", 88200, 16, false, 7, 4 },                  // 3.5: halves up
        { "c.aiff", 96000, 24, false, 96000 * 2 + 17, 88208 }, // 88207.8
        { "d.wav", 44100, 32, true, 1000, 1000 },              // floating point at 44.1 kHz
        { "e.wav", 8000, 16, false, 8000, 44100 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ToneFiles::Spec spec;
        spec.sampleRate = c.rate;
        spec.bits = c.bits;
        spec.floatingPoint = c.floats;
        const auto f = file(c.name, c.samples, spec);
        cd.items.clear();
        int pos = 1;
        juce::String refused;
        // Without the user's consent the file is left out, without a box.
        EXPECT_EQ(cd.addAudioFile(f, pos, refused, prompter, settings()), 0);
        EXPECT_TRUE(cd.items.isEmpty());
        EXPECT_EQ(pos, 1);
        EXPECT_EQ(cd.addAudioFile(f, pos, refused, prompter, settings(), true), 1);
        ASSERT_EQ(cd.items.size(), 1);
        const auto& row = *cd.items[0];
        // Frames × 588 plus the leftover gives back the total sample count after conversion.
        EXPECT_EQ((juce::int64) row.length.getTimeInFrames() * 588 + row.leftoverSamples, c.converted);
        EXPECT_TRUE(refused.isEmpty());
    }
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(AddAudioFile, BadHeadersOfFilesToConvertAreRefusedNamingTheFile)
{
    // Headers written by hand, each followed by a second of sound data, as
    // a broken writer or a damaged copy leaves them.
    struct Case
    {
        const char* name;
        int tag, channels, rate, bits;
        const char* box;       // the box naming the file, or "" for the rate list
    };
    const Case cases[] = {
        { "rate0.wav", 1, 2, 0, 16, "Error opening file: rate0.wav." },
        { "rate7999.wav", 1, 2, 7999, 24, "" },
        { "rate1M.wav", 1, 2, 1000000, 24, "" },
        { "float1M.wav", 3, 2, 1000000, 32, "" },
        { "nochannel.wav", 1, 0, 48000, 24, "Error opening file: nochannel.wav." },
        { "three.wav", 3, 3, 48000, 32, "File three.wav is not a valid wave file, invalid number of channels." },
        { "float16.wav", 3, 2, 48000, 16, "Error opening file: float16.wav." },
    };
    juce::String refused;
    int pos = 1;
    juce::StringArray boxes;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Block align in bytes; the max keeps a one-byte block for the zero-channel header, so
        // every file still carries 48000 blocks of data.
        const int align = c.channels * c.bits / 8;
        const int dataBytes = std::max(1, align) * 48000;
        juce::MemoryOutputStream out;
        out.write("RIFF", 4);
        // The RIFF size counts "WAVE" (4), the fmt chunk with its header (8 + 16) and the data
        // chunk header (8), which makes 36, plus the data.
        out.writeInt(36 + dataBytes);
        out.write("WAVEfmt ", 8);
        out.writeInt(16);
        // Format tag 1 is integer PCM and 3 is IEEE floating point in the WAVE format.
        out.writeShort((short) c.tag);
        out.writeShort((short) c.channels);
        out.writeInt(c.rate);
        out.writeInt(c.rate * align);
        out.writeShort((short) align);
        out.writeShort((short) c.bits);
        out.write("data", 4);
        out.writeInt(dataBytes);
        out.writeRepeatedByte(0x11, (size_t) dataBytes);
        const auto f = folder.getChildFile(c.name);
        ASSERT_TRUE(f.replaceWithData(out.getData(), out.getDataSize()));
        // Only cases that are expected to show a box queue an answer; the rate cases are refused
        // silently into the list.
        if (juce::String(c.box).isNotEmpty())
        {
            prompter.answer("OK");
            boxes.add(c.box);
        }
        EXPECT_EQ(cd.addAudioFile(f, pos, refused, prompter, settings(), true), 0);
    }
    EXPECT_EQ(prompter.messages(), boxes);
    // The list starts empty, yet each name, including the first, is preceded by CR LF.
    EXPECT_EQ(refused, "\r\nrate7999.wav\r\nrate1M.wav\r\nfloat1M.wav");
    EXPECT_TRUE(cd.items.isEmpty());
}

TEST_F(AddAudioFile, InsertInsideTakesTheTrackItPushesDown)
{
    int pos = 1;
    juce::String refused;
    cd.addAudioFile(file("a.wav", 1000), pos, refused, prompter, settings());
    cd.addAudioFile(file("b.wav", 1000), pos, refused, prompter, settings());
    cd.items[1]->track = 2;
    cd.items[2]->track = 2;
    // c.wav goes in front of the old second track. It takes a pause row and its own file row, and
    // the old pause row moves down to the fourth place.
    pos = 2;  // in front of track 2's pause row
    EXPECT_EQ(cd.addAudioFile(file("c.wav", 1000), pos, refused, prompter, settings()), 2);
    EXPECT_EQ(pos, 4);
    EXPECT_EQ(cd.items[1]->index, 0);
    EXPECT_EQ(cd.items[2]->fileName, "c.wav");
    EXPECT_EQ(cd.items[3]->index, 0);
}

TEST_F(AddAudioFile, CutOffFilesAreRefusedAsUnreadable)
{
    // Whole files cut short: inside the header, or inside the audio (an
    // aborted copy). None may turn into a track, nor into a sample-rate
    // complaint.
    struct Case
    {
        const char* name;
        size_t keep;
    };
    const Case cases[] = { { "header.wav", 30 }, { "nodata.wav", 100 }, { "audio.wav", 1000 },
                           { "header.aiff", 30 }, { "nodata.aiff", 44 }, { "audio.aiff", 1000 },
                           { "header.flac", 20 }, { "audio.flac", 1000 } };
    juce::StringArray expected;
    int pos = 1;
    juce::String refused;
    for (const auto& c : cases)
    {
        // A complete file is written first, and only its first keep bytes are copied under the
        // short name.
        const auto whole = file(juce::String("whole-") + c.name);
        juce::MemoryBlock bytes;
        ASSERT_TRUE(whole.loadFileAsData(bytes));
        ASSERT_LT(c.keep, bytes.getSize());
        const auto cut = folder.getChildFile(c.name);
        ASSERT_TRUE(cut.replaceWithData(bytes.getData(), c.keep));
        // Each truncated file is expected to show one box, so one answer is queued per case; none
        // lands in the refused list.
        prompter.answer("OK");
        EXPECT_EQ(cd.addAudioFile(cut, pos, refused, prompter, settings()), 0) << c.name;
        expected.add(juce::String("Error opening file: ") + c.name + ".");
    }
    EXPECT_EQ(prompter.messages(), expected);
    EXPECT_TRUE(refused.isEmpty());
    EXPECT_TRUE(cd.items.isEmpty());
    EXPECT_EQ(pos, 1);
}

TEST_F(AddAudioFile, HugeDeclaredCueChunkIsRefusedAtOnce)
{
    // 24 bytes: RIFF/WAVE and a "cue " chunk of 0x7FFFFFF0 bytes with
    // 0x7FFFFFFF cue points. Adding it once took over a minute and 1.7 GB.
    const uint8_t bytes[] = { 'R', 'I', 'F', 'F', 16, 0, 0, 0, 'W', 'A', 'V', 'E', 'c', 'u', 'e', ' ',
                              0xF0, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F };
    const auto f = folder.getChildFile("cue.wav");
    ASSERT_TRUE(f.replaceWithData(bytes, sizeof(bytes)));
    int pos = 1;
    juce::String refused;
    prompter.acknowledge();
    EXPECT_EQ(cd.addAudioFile(f, pos, refused, prompter, settings()), 0);
    EXPECT_EQ(prompter.messages(), juce::StringArray({ "Error opening file: cue.wav." }));
    EXPECT_TRUE(cd.items.isEmpty());
}
