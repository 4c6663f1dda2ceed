// Golden bytes of 44.1 kHz integer sources: a project of 16-bit WAV, AIFF
// and FLAC sources (stereo and mono) and of 24- and 8-bit sources, added as
// the import adds files, then finished (IMAGE.DAT), rendered for the burner
// and exported as WAV files. The digests were taken before sources at other
// rates or in floating point could be added; they must never change, and the
// 16-bit sources must come out sample for sample as they are. (Track 6's
// export was added later: before, a track right behind a file without a
// pause could not be exported at all.)
#include <gtest/gtest.h>

#include "app/RunKey.h"
#include "app/TrackWavExport.h"
#include "base/ProjectSettings.h"
#include "editor/CustomGridModel.h"
#include "model/CDItem.h"
#include "model/DDPWriter.h"
#include "model/Dither.h"
#include "model/SourceReader.h"
#include "recorder/BurnRenderer.h"
#include "support/RecordingPrompter.h"
#include "support/TestEnvironment.h"
#include "support/WavData.h"

namespace
{
struct Source
{
    const char* name;
    int bits;
    int channels;
    int samples;
};

// Every sample from a seeded generator: noise with a slow ramp, on the
// file's own word length.
juce::File writeSource(const juce::File& folder, const Source& s, int seed)
{
    const auto file = folder.getChildFile(s.name);
    file.deleteFile();
    std::unique_ptr<juce::AudioFormat> format;
    const auto lower = file.getFileName().toLowerCase();
    if (lower.endsWith(".flac"))
        format = std::make_unique<juce::FlacAudioFormat>();
    else if (lower.endsWith(".aiff"))
        format = std::make_unique<juce::AiffAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    std::unique_ptr<juce::AudioFormatWriter> writer(
        format->createWriterFor(stream.get(), 44100.0, (unsigned) s.channels, s.bits, {}, 0));
    EXPECT_NE(writer, nullptr) << s.name;
    if (writer == nullptr)
        return file;
    stream.release();
    juce::Random random(seed);
    std::vector<std::vector<int>> ch((size_t) s.channels, std::vector<int>((size_t) s.samples));
    const int keep = ~((1 << (32 - s.bits)) - 1);
    for (int i = 0; i < s.samples; ++i)
        for (int c = 0; c < s.channels; ++c)
            ch[(size_t) c][(size_t) i] = ((random.nextInt() >> 2) + (i * 40503 + c * 7) * 64) & keep;
    std::vector<const int*> pointers;
    for (auto& v : ch)
        pointers.push_back(v.data());
    pointers.push_back(nullptr);
    EXPECT_TRUE(writer->write(pointers.data(), s.samples));
    return file;
}

juce::String md5Of(const juce::File& file, juce::int64 skip = 0)
{
    juce::MemoryBlock all;
    file.loadFileAsData(all);
    if ((juce::int64) all.getSize() < skip)
        return {};
    return juce::MD5(static_cast<const char*>(all.getData()) + skip, all.getSize() - (size_t) skip).toHexString();
}

struct SourceGolden : ::testing::Test
{
    juce::File folder = TestEnvironment::freshFolder("source-golden");
    juce::File sources = folder.getChildFile("sources");
    RecordingPrompter prompter;
    CDItem cd;

    void SetUp() override
    {
        sources.createDirectory();
        const Source list[] = {
            { "01 stereo16.wav", 16, 2, 150 * 588 + 211 },
            { "02 mono16.aiff", 16, 1, 90 * 588 + 17 },
            { "03 stereo16.flac", 16, 2, 120 * 588 + 500 },
            { "04 stereo24.wav", 24, 2, 100 * 588 + 3 },
            { "05 mono8.wav", 8, 1, 60 * 588 + 100 },
        };
        int seed = 1;
        ProjectSettings settings;
        settings.defaultPause = 75;
        settings.indexOffset = 5;
        int position = 1;
        juce::String refused;
        for (const auto& s : list)
        {
            const auto file = writeSource(sources, s, seed++);
            ASSERT_GT(cd.addAudioFile(file, position, refused, prompter, settings), 0) << s.name;
        }
        ASSERT_TRUE(refused.isEmpty());
        // A track of two sources without a pause between them: the second
        // loses the first one's leftover samples at its end.
        settings.defaultPause = 0;
        const auto file = writeSource(sources, { "06 stereo16.wav", 16, 2, 50 * 588 + 31 }, seed++);
        ASSERT_GT(cd.addAudioFile(file, position, refused, prompter, settings), 0);
        CustomGridModel::renumberItems(cd);
        ASSERT_TRUE(prompter.shown.empty()) << prompter.messages().joinIntoString("\n");
    }
};
}

TEST_F(SourceGolden, FinishBurnAndExportKeepTheirBytes)
{
    // The rows the import made from the sources' lengths.
    juce::StringArray layout;
    for (const auto& r : cd.items)
        layout.add(juce::String(r->track) + "." + juce::String(r->index) + ":" + juce::String(r->length.getTimeInFrames())
                   + "+" + juce::String(r->leftoverSamples) + "@" + juce::String(r->indexOffset));
    EXPECT_EQ(layout.joinIntoString(" "),
              "1.1:150+211@5 2.0:75+0@0 2.1:90+17@5 3.0:75+0@0 3.1:120+500@5 4.0:75+0@0 4.1:100+3@5 "
              "5.0:75+0@0 5.1:60+100@5 6.1:50+131@0");

    const auto set = folder.getChildFile("set");
    const auto cipher = RunKey::makeCipher("0123abcd");
    DDPWriter writer(cd, set, false, *cipher);
    ASSERT_TRUE(writer.write()) << writer.errorText;
    const auto image = set.getChildFile("IMAGE.DAT");
    EXPECT_EQ(md5Of(image), "502bc543de2402a966e3e32703b0b1f2");

    // The 16-bit sources stand in the image sample for sample.
    {
        juce::MemoryBlock all;
        image.loadFileAsData(all);
        const auto* bytes = static_cast<const uint8_t*>(all.getData());
        int carry = 0;  // the leftover samples of the row before, which the image already holds
        for (const auto& r : cd.items)
        {
            const int before = carry;
            carry = r->leftoverSamples;
            if (! r->hasFile() || r->getFile().getFileName().contains("24") || r->getFile().getFileName().contains("8"))
                continue;
            juce::String error;
            auto reader = SourceReader::open(r->getFile(), error);
            ASSERT_NE(reader, nullptr) << error;
            const int count = 1000;
            std::vector<int> l(count), rr(count);
            int* chans[2] = { l.data(), rr.data() };
            ASSERT_TRUE(reader->read(chans, 2, 0, count, true));
            const juce::int64 at = ((juce::int64) (r->start.getTimeInFrames() + r->indexOffset) * 588 + before) * 4;
            for (int i = 0; i < count; ++i)
            {
                const auto left = (int16_t) (bytes[at + 4 * i] | (bytes[at + 4 * i + 1] << 8));
                const auto right = (int16_t) (bytes[at + 4 * i + 2] | (bytes[at + 4 * i + 3] << 8));
                ASSERT_EQ(left, (int16_t) (l[(size_t) i] >> 16)) << r->fileName << " sample " << i;
                ASSERT_EQ(right, (int16_t) (rr[(size_t) i] >> 16)) << r->fileName << " sample " << i;
            }
        }
    }

    Dither dither;
    BurnRenderer renderer(cd.items, dither);
    const auto burnt = folder.getChildFile("burn.wav");
    ASSERT_EQ(renderer.render(burnt), BurnRenderer::Result::done) << renderer.errorText;
    EXPECT_EQ(md5Of(burnt), "057ffb3d5360228995b75538e8927153");

    const auto out = folder.getChildFile("export");
    out.createDirectory();
    TrackWavExport exporter(cd, out);
    ASSERT_EQ(exporter.run(), TrackWavExport::Result::done) << exporter.errorText;
    juce::StringArray digests;
    for (const auto& name : exporter.written)
        digests.add(name + "=" + md5Of(out.getChildFile(name)));
    // Track 6 follows track 5's file without a pause: its export holds its
    // own file whole (the frame it starts in opens with track 5's last
    // samples, which track 5's export keeps), then silence to the end of the
    // frame its last sample lies in on the disc.
    {
        const auto exported = WavData::read(out.getChildFile("06.wav"));
        const auto source = WavData::read(sources.getChildFile("06 stereo16.wav"));
        ASSERT_EQ(exported.pcm.size(), source.pcm.size() + (588 - 131) * 4);
        EXPECT_TRUE(std::equal(source.pcm.begin(), source.pcm.end(), exported.pcm.begin()));
        EXPECT_TRUE(std::all_of(exported.pcm.begin() + (std::ptrdiff_t) source.pcm.size(), exported.pcm.end(),
                                [](unsigned char b) { return b == 0; }));
    }
    EXPECT_EQ(digests.joinIntoString(" "), "01.wav=ad8f40a099d0e9d2482fa70ddb5c81fa 02.wav=5b211d0181ab8d2e34d31d8e0bf9d368 "
              "03.wav=29b283320ed3034082e651e3c3b65ce5 04.wav=94e3c0fbefa71c17c1edef6eca9860fa "
              "05.wav=79a75cd9517ecfc01d85ed767a4f7afa 06.wav=a6a08fcac79e9d8c01b91cebfa5c5141");
}
