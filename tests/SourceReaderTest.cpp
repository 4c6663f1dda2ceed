/*
 * Tests how SourceReader opens files: by ending, as a raw DDP image, with the exact error text for
 * each refusal, with the extra disc checks of openForDisc, and against malformed WAV and AIFF
 * chunks. Inputs are either tone files from ToneFiles or byte vectors assembled with le and id.
 * Each case opens a file, then checks the reader's header fields and reads samples back through
 * ToneFiles::read16 to compare with ToneFiles::value. Every test works in its own fresh folder, so
 * names reused across passes simply overwrite the earlier file.
 */
#include <gtest/gtest.h>

#include "model/SourceReader.h"
#include "support/TestEnvironment.h"
#include "support/ToneFiles.h"

namespace
{
// The name's ending selects the format; bits and channels are both written into the tone file and
// expected back from the reader.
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
    // The mixed-case endings (b.WAV, f.AIFF, i.FLAC) and the aif and aifc variants check that
    // ending matching ignores case and accepts each AIFF spelling.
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
        auto reader = SourceReader::openForDisc(file, error);
        ASSERT_NE(reader, nullptr) << error;
        EXPECT_TRUE(error.isEmpty());
        EXPECT_EQ(reader->lengthInSamples, 1000);
        EXPECT_EQ((int) reader->numChannels, c.channels);
        EXPECT_EQ((int) reader->bitsPerSample, c.bits);
        // Sample values are compared only for word lengths of 16 bits and up; the 8-bit case
        // checks header fields alone.
        if (c.bits >= 16)
        {
            // Ten samples from 990 end at index 9, which is sample 999, the file's last.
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
    // Eight bytes with an expected length of 2 samples means each raw frame takes four bytes.
    const unsigned char bytes[] = { 0x34, 0x12, 0xCC, 0xED, 1, 0, 2, 0 };
    ASSERT_TRUE(image.replaceWithData(bytes, sizeof(bytes)));

    juce::String error;
    auto reader = SourceReader::open(image, error);
    ASSERT_NE(reader, nullptr) << error;
    EXPECT_EQ(reader->getFormatName(), "Raw data file");
    EXPECT_EQ(reader->lengthInSamples, 2);

    // A lower-case name with a number still opens, so the image name is matched without regard to
    // case.
    const auto lower = folder.getChildFile("image01.dat");
    ASSERT_TRUE(image.copyFileTo(lower));
    EXPECT_NE(SourceReader::open(lower, error), nullptr);

    // A set may give its image any name: beside a DDPMS any file but a known
    // audio file is the raw image; elsewhere such a name is refused.
    const auto odd = folder.getChildFile("AUDIO.IMG");
    ASSERT_TRUE(image.copyFileTo(odd));
    // Without a DDPMS beside it, an unknown ending is classed as none and open refuses it.
    EXPECT_EQ(SourceReader::kindOf(odd), SourceReader::Kind::none);
    EXPECT_EQ(SourceReader::open(odd, error), nullptr);
    for (const char* control : { "DDPMS", "ddpms" })
    {
        SCOPED_TRACE(control);
        const auto ms = folder.getChildFile(control);
        ASSERT_TRUE(ms.replaceWithText("x"));
        // Both spellings of the control file turn the same unknown name into a DDP image.
        EXPECT_EQ(SourceReader::kindOf(odd), SourceReader::Kind::ddpImage);
        auto reader = SourceReader::open(odd, error);
        ASSERT_NE(reader, nullptr) << error;
        EXPECT_EQ(reader->getFormatName(), "Raw data file");
        // a.wav is never written in this folder, so it is classed as WAV by its name alone, even
        // beside a DDPMS.
        EXPECT_EQ(SourceReader::kindOf(folder.getChildFile("a.wav")), SourceReader::Kind::wav);
        // Deleting the control file makes each spelling be tested on its own.
        ASSERT_TRUE(ms.deleteFile());
    }
}

TEST(SourceReader, RefusesWhatItsOwnFormatRefuses)
{
    const auto folder = TestEnvironment::freshFolder("source-reader-bad");
    // Noise under an audio name, a WAV under another audio ending, an unknown
    // ending and a missing file: never read as raw data.
    const auto noise = folder.getChildFile("noise.wav");
    ASSERT_TRUE(noise.replaceWithText(juce::String::repeatedString("not audio at all ", 100)));
    const auto wavAsFlac = ToneFiles::write(folder.getChildFile("x.wav"), 500);
    // Real WAV bytes under a FLAC ending fail just as text does: the format is chosen by ending,
    // not by content.
    ASSERT_TRUE(wavAsFlac.moveFileTo(folder.getChildFile("x.flac")));
    const auto unknown = ToneFiles::write(folder.getChildFile("y.mp3"), 500);
    const auto noEnding = ToneFiles::write(folder.getChildFile("z"), 500);
    // A WAV whose end was cut off, and one cut inside its header.
    const auto cutAudio = ToneFiles::write(folder.getChildFile("cut.wav"), 5000);
    const auto cutHeader = ToneFiles::write(folder.getChildFile("head.wav"), 5000);
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE(cutAudio.loadFileAsData(bytes));
        // bytes was loaded before this write, so head.wav below gets the first 100 bytes of the
        // uncut file.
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
    // Every case must return null and set exactly the expected message.
    for (const auto& c : cases)
    {
        juce::String error;
        EXPECT_EQ(SourceReader::open(c.file, error), nullptr) << c.file.getFileName();
        EXPECT_EQ(error, c.error);
    }
}

TEST(SourceReader, DiscOpenRefusesWhatTheDiscCannotTake)
{
    const auto folder = TestEnvironment::freshFolder("source-reader-checked");
    // Each rate sits one hertz outside the 8000 to 384000 Hz range quoted in the error.
    ToneFiles::Spec slow;
    slow.sampleRate = 7999;
    slow.samples = 100;
    ToneFiles::Spec fast;
    fast.sampleRate = 384001;
    fast.samples = 100;
    ToneFiles::Spec many;
    many.channels = 6;
    many.samples = 100;

    const auto f1 = ToneFiles::write(folder.getChildFile("slow.wav"), slow);
    const auto f2 = ToneFiles::write(folder.getChildFile("fast.wav"), fast);
    const auto f3 = ToneFiles::write(folder.getChildFile("six.wav"), many);

    juce::String error;
    EXPECT_EQ(SourceReader::openForDisc(f1, error), nullptr);
    EXPECT_EQ(error, "File " + f1.getFullPathName() + " has a sample rate of 7999 Hz; rates from 8000 to 384000 Hz are supported.");
    EXPECT_EQ(SourceReader::openForDisc(f2, error), nullptr);
    EXPECT_EQ(error, "File " + f2.getFullPathName() + " has a sample rate of 384001 Hz; rates from 8000 to 384000 Hz are supported.");
    EXPECT_EQ(SourceReader::openForDisc(f3, error), nullptr);
    EXPECT_EQ(error, "File " + f3.getFullPathName() + " has 6 channels; only mono and stereo are supported.");
    // Plain open accepts the 7999 Hz file, so the rate check belongs only to openForDisc.
    EXPECT_NE(SourceReader::open(f1, error), nullptr);
}

namespace
{
using Bytes = std::vector<uint8_t>;

// Appends the low n bytes of v, least significant first: v = 0x1234, n = 2 gives 0x34, 0x12.
void le(Bytes& b, uint32_t v, int n)
{
    for (int i = 0; i < n; ++i)
        b.push_back((uint8_t) (v >> (8 * i)));
}
// Copies exactly four characters with no terminator, as chunk IDs need.
void id(Bytes& b, const char* s) { b.insert(b.end(), s, s + 4); }

// A stereo 16-bit WAV of `frames` frames in WAVE_FORMAT_EXTENSIBLE form with
// the given speaker mask, the PCM sub-format and the tone's samples.
Bytes extensibleWav(uint32_t mask, int frames)
{
    Bytes data;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
            le(data, (uint32_t) (uint16_t) ToneFiles::value(i, c), 2);
    Bytes b;
    id(b, "RIFF");
    // RIFF size: 4 for "WAVE", 48 for the fmt chunk (8-byte header plus 40-byte body), 8 for the
    // data header, plus the samples.
    le(b, (uint32_t) (4 + 48 + 8 + data.size()), 4);
    id(b, "WAVE");
    id(b, "fmt ");
    // A 40-byte body is the 16 standard bytes, a 2-byte extension size and the 22 extension bytes
    // given below.
    le(b, 40, 4);
    le(b, 0xFFFE, 2);
    le(b, 2, 2);
    le(b, 44100, 4);
    // Byte rate and block align assume two 16-bit channels, four bytes per frame.
    le(b, 44100 * 4, 4);
    le(b, 4, 2);
    le(b, 16, 2);
    le(b, 22, 2);
    le(b, 16, 2);
    le(b, mask, 4);
    const uint8_t pcm[16] = { 1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71 };
    b.insert(b.end(), pcm, pcm + 16);
    id(b, "data");
    le(b, (uint32_t) data.size(), 4);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

juce::File writeBytes(const juce::File& f, const Bytes& b)
{
    // Returns the file so the call can be nested; a failed write is recorded, yet the file is
    // still returned.
    EXPECT_TRUE(f.replaceWithData(b.data(), b.size()));
    return f;
}
}

TEST(SourceReader, ExtensibleWavSpeakerMaskIsNeverInterpreted)
{
    // Unknown speaker bits (or all of them) once made the framework build a
    // channel layout of invalid channel types. The mask says nothing the
    // program uses: the file reads as plain stereo PCM.
    const auto folder = TestEnvironment::freshFolder("source-reader-mask");
    // Alongside the usual front left and right mask 0x3 come zero, a lone top bit, every bit and a
    // run of high bits.
    for (const uint32_t mask : { 0x3u, 0x0u, 0x80000000u, 0xFFFFFFFFu, 0x7FFC0000u })
    {
        SCOPED_TRACE(mask);
        const auto file = writeBytes(folder.getChildFile("mask.wav"), extensibleWav(mask, 600));
        juce::String error;
        auto reader = SourceReader::openForDisc(file, error);
        ASSERT_NE(reader, nullptr) << error;
        EXPECT_EQ(reader->lengthInSamples, 600);
        EXPECT_EQ(reader->getChannelLayout(), juce::AudioChannelSet::stereo());
        const auto data = ToneFiles::read16(*reader, 0, 600);
        EXPECT_EQ(data[0][599], ToneFiles::value(599, 0));
        EXPECT_EQ(data[1][17], ToneFiles::value(17, 1));
    }

    // A sub-format that is neither PCM nor float is not read at all.
    auto other = extensibleWav(3, 10);
    // The sub-format starts at byte 44 (12 for RIFF and WAVE, 8 for the fmt header, 24 before the
    // GUID), so this changes its first byte.
    other[44] = 0x55;
    juce::String error;
    EXPECT_EQ(SourceReader::open(writeBytes(folder.getChildFile("other.wav"), other), error), nullptr);
    EXPECT_TRUE(error.startsWith("Error opening file: "));
}

TEST(SourceReader, ChunkSizesAreCheckedAgainstTheFileBeforeTheFrameworkReadsThem)
{
    const auto folder = TestEnvironment::freshFolder("source-reader-chunks");
    // 24 bytes: RIFF/WAVE, then a "cue " chunk claiming almost 2 GB and
    // 2^31 - 1 cue points. The framework allocated and looped over them.
    Bytes cue;
    // Six four-byte fields give the 24 bytes asserted below; the RIFF size of 16 covers "WAVE" and
    // the cue header and count, but none of the claimed cue data.
    id(cue, "RIFF");
    le(cue, 16, 4);
    id(cue, "WAVE");
    id(cue, "cue ");
    le(cue, 0x7FFFFFF0, 4);
    le(cue, 0x7FFFFFFF, 4);
    ASSERT_EQ(cue.size(), 24u);
    const auto cueFile = writeBytes(folder.getChildFile("cue.wav"), cue);
    juce::String error;
    EXPECT_EQ(SourceReader::open(cueFile, error), nullptr);
    EXPECT_EQ(error, "Error opening file: " + cueFile.getFullPathName() + ".");

    // A good file with metadata chunks we never use: before the format (a
    // cue list with a huge count inside a small chunk) and after the sound
    // data (a chunk claiming more than the file holds). It opens and reads
    // as the plain file does.
    auto plain = extensibleWav(3, 300);
    // The cue chunk sits right after RIFF and WAVE and declares 8 bytes: a count of 0x7FFFFFFF and
    // one zero word, far too few for that count.
    Bytes withMeta(plain.begin(), plain.begin() + 12);
    id(withMeta, "cue ");
    le(withMeta, 8, 4);
    le(withMeta, 0x7FFFFFFF, 4);
    le(withMeta, 0, 4);
    withMeta.insert(withMeta.end(), plain.begin() + 12, plain.end());
    // After the sound data, a LIST chunk claims 0x7FFFFFF0 bytes but holds only its "adtl" type.
    id(withMeta, "LIST");
    le(withMeta, 0x7FFFFFF0, 4);
    id(withMeta, "adtl");
    // The RIFF size is set to the bytes after its header plus the LIST's claimed size, so it too
    // runs past the end of the file.
    const uint32_t riff = (uint32_t) withMeta.size() - 8 + 0x7FFFFFF0;
    for (int i = 0; i < 4; ++i)
        withMeta[(size_t) (4 + i)] = (uint8_t) (riff >> (8 * i));
    auto reader = SourceReader::openForDisc(writeBytes(folder.getChildFile("meta.wav"), withMeta), error);
    ASSERT_NE(reader, nullptr) << error;
    EXPECT_EQ(reader->lengthInSamples, 300);
    EXPECT_EQ(ToneFiles::read16(*reader, 0, 300)[1][299], ToneFiles::value(299, 1));

    // AIFF: a marker chunk with 65535 markers in 2 bytes, and a comment
    // chunk claiming more than the file, before the sound data.
    const auto tone = ToneFiles::write(folder.getChildFile("tone.aiff"), 400);
    juce::MemoryBlock aiff;
    ASSERT_TRUE(tone.loadFileAsData(aiff));
    Bytes a(static_cast<const uint8_t*>(aiff.getData()), static_cast<const uint8_t*>(aiff.getData()) + aiff.getSize());
    // A MARK chunk of size 2, big-endian, holding only a marker count of 65535, goes in before the
    // rest of the AIFF.
    Bytes marked(a.begin(), a.begin() + 12);
    id(marked, "MARK");
    marked.insert(marked.end(), { 0, 0, 0, 2, 0xFF, 0xFF });
    marked.insert(marked.end(), a.begin() + 12, a.end());
    // AIFF is big-endian, so the FORM size is stored most significant byte first.
    const uint32_t form = (uint32_t) marked.size() - 8;
    for (int i = 0; i < 4; ++i)
        marked[(size_t) (4 + i)] = (uint8_t) (form >> (24 - 8 * i));
    reader = SourceReader::openForDisc(writeBytes(folder.getChildFile("marked.aiff"), marked), error);
    ASSERT_NE(reader, nullptr) << error;
    EXPECT_EQ(reader->lengthInSamples, 400);
    // Reading from 390 checks that the tone's last sample, 399, is still intact.
    EXPECT_EQ(ToneFiles::read16(*reader, 390, 10)[0][9], ToneFiles::value(399, 0));

    // Only the 12-byte header remains, then a COMT chunk claiming almost 2 GB with a two-byte
    // count; there is no sound data at all.
    Bytes huge(a.begin(), a.begin() + 12);
    id(huge, "COMT");
    huge.insert(huge.end(), { 0x7F, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF });
    const auto hugeFile = writeBytes(folder.getChildFile("huge.aiff"), huge);
    EXPECT_EQ(SourceReader::open(hugeFile, error), nullptr);
    EXPECT_EQ(error, "Error opening file: " + hugeFile.getFullPathName() + ".");
}
