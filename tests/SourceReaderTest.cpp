#include <gtest/gtest.h>

#include "model/SourceReader.h"
#include "support/TestEnvironment.h"
#include "support/ToneFiles.h"

namespace
{
struct Case
{
    const char* name;
    int bits;
    int channels;
};
}

TEST(SourceReader, OpensEachFormatByItsEnding)
{
    const auto folder = TestEnvironment::freshFolder("source-reader");
    const Case cases[] = {
        { "a.wav", 16, 2 }, { "b.WAV", 24, 2 }, { "c.wav", 8, 1 }, { "d.wav", 32, 2 }, { "e.aif", 16, 2 },
        { "f.AIFF", 24, 1 }, { "g.aifc", 16, 2 }, { "h.flac", 16, 2 }, { "i.FLAC", 24, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ToneFiles::Spec spec;
        spec.bits = c.bits;
        spec.channels = c.channels;
        spec.samples = 1000;
        const auto file = ToneFiles::write(folder.getChildFile(c.name), spec);

        juce::String error;
        auto reader = SourceReader::openChecked(file, error);
        ASSERT_NE(reader, nullptr) << error;
        EXPECT_TRUE(error.isEmpty());
        EXPECT_EQ(reader->lengthInSamples, 1000);
        EXPECT_EQ((int) reader->numChannels, c.channels);
        EXPECT_EQ((int) reader->bitsPerSample, c.bits);
        if (c.bits >= 16)
        {
            const auto data = ToneFiles::read16(*reader, 990, 10);
            for (int ch = 0; ch < c.channels; ++ch)
                EXPECT_EQ(data[(size_t) ch][9], ToneFiles::value(999, ch));
        }
    }
}

TEST(SourceReader, DdpImageOpensAsRawAudio)
{
    const auto folder = TestEnvironment::freshFolder("source-reader-dat");
    const auto image = folder.getChildFile("IMAGE.DAT");
    const unsigned char bytes[] = { 0x34, 0x12, 0xCC, 0xED, 1, 0, 2, 0 };
    ASSERT_TRUE(image.replaceWithData(bytes, sizeof(bytes)));

    juce::String error;
    auto reader = SourceReader::open(image, error);
    ASSERT_NE(reader, nullptr) << error;
    EXPECT_EQ(reader->getFormatName(), "Raw data file");
    EXPECT_EQ(reader->lengthInSamples, 2);

    const auto lower = folder.getChildFile("image01.dat");
    ASSERT_TRUE(image.copyFileTo(lower));
    EXPECT_NE(SourceReader::open(lower, error), nullptr);
}

TEST(SourceReader, RefusesWhatItsOwnFormatRefuses)
{
    const auto folder = TestEnvironment::freshFolder("source-reader-bad");
    // Noise under an audio name, a WAV under another audio ending, an unknown
    // ending and a missing file: never read as raw data.
    const auto noise = folder.getChildFile("noise.wav");
    ASSERT_TRUE(noise.replaceWithText(juce::String::repeatedString("not audio at all ", 100)));
    const auto wavAsFlac = ToneFiles::write(folder.getChildFile("x.wav"), 500);
    ASSERT_TRUE(wavAsFlac.moveFileTo(folder.getChildFile("x.flac")));
    const auto unknown = ToneFiles::write(folder.getChildFile("y.mp3"), 500);
    const auto noEnding = ToneFiles::write(folder.getChildFile("z"), 500);
    // A WAV whose end was cut off, and one cut inside its header.
    const auto cutAudio = ToneFiles::write(folder.getChildFile("cut.wav"), 5000);
    const auto cutHeader = ToneFiles::write(folder.getChildFile("head.wav"), 5000);
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE(cutAudio.loadFileAsData(bytes));
        ASSERT_TRUE(cutAudio.replaceWithData(bytes.getData(), bytes.getSize() - 400));
        ASSERT_TRUE(cutHeader.replaceWithData(bytes.getData(), 100));
    }

    struct Bad
    {
        juce::File file;
        juce::String error;
    };
    const Bad cases[] = {
        { noise, "Error opening file: " + noise.getFullPathName() + "." },
        { folder.getChildFile("x.flac"), "Error opening file: " + folder.getChildFile("x.flac").getFullPathName() + "." },
        { unknown, "File " + unknown.getFullPathName() + " is not a WAV, AIFF or FLAC file." },
        { noEnding, "File " + noEnding.getFullPathName() + " is not a WAV, AIFF or FLAC file." },
        { folder.getChildFile("gone.wav"), "File not found: " + folder.getChildFile("gone.wav").getFullPathName() + "." },
        { cutAudio, "File " + cutAudio.getFullPathName() + " is shorter than its header says: it is damaged or incomplete." },
        { cutHeader, "File " + cutHeader.getFullPathName() + " holds no audio." },
    };
    for (const auto& c : cases)
    {
        juce::String error;
        EXPECT_EQ(SourceReader::open(c.file, error), nullptr) << c.file.getFileName();
        EXPECT_EQ(error, c.error);
    }
}

TEST(SourceReader, CheckedOpenRefusesChangedSources)
{
    const auto folder = TestEnvironment::freshFolder("source-reader-checked");
    ToneFiles::Spec rate;
    rate.sampleRate = 48000;
    rate.samples = 100;
    ToneFiles::Spec floats;
    floats.bits = 32;
    floats.floatingPoint = true;
    floats.samples = 100;
    ToneFiles::Spec many;
    many.channels = 6;
    many.samples = 100;

    const auto f1 = ToneFiles::write(folder.getChildFile("rate.wav"), rate);
    const auto f2 = ToneFiles::write(folder.getChildFile("float.wav"), floats);
    const auto f3 = ToneFiles::write(folder.getChildFile("six.wav"), many);

    juce::String error;
    EXPECT_EQ(SourceReader::openChecked(f1, error), nullptr);
    EXPECT_EQ(error, "File " + f1.getFullPathName() + " has a sample rate of 48000 Hz; 44100 Hz is required.");
    EXPECT_EQ(SourceReader::openChecked(f2, error), nullptr);
    EXPECT_EQ(error, "File " + f2.getFullPathName() + " holds floating-point samples; only integer samples are supported.");
    EXPECT_EQ(SourceReader::openChecked(f3, error), nullptr);
    EXPECT_EQ(error, "File " + f3.getFullPathName() + " has 6 channels; only mono and stereo are supported.");
    EXPECT_NE(SourceReader::open(f1, error), nullptr);
}
