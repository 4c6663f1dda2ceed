// Pins the exact bytes of written masters and of the word-length reduction:
// the same sources and the same dither seed must give the same master, bit
// for bit, whatever is done to make the writer faster. The digests were taken
// from the writer before its work was spread over several threads.

#include <cmath>

#include <gtest/gtest.h>

#include "app/DDPExportCommand.h"
#include "app/RunKey.h"
#include "editor/CustomGridModel.h"
#include "model/CDItem.h"
#include "model/DDPRecords.h"
#include "model/Dither.h"
#include "support/ProjectRows.h"
#include "support/RecordingPrompter.h"
#include "support/TestEnvironment.h"

namespace
{
constexpr int spf = 588;

// A source of `samples` frames. Kinds of content, in runs that cross the
// writer's block boundaries: full-range noise, stretches that already lie on
// the 16-bit grid or are digital silence (no dither is drawn for them),
// full-scale values that dither pushes past the 16-bit range, and for float
// sources values beyond full scale.
juce::File makeSource(const juce::File& folder, const juce::String& name, int samples, int bits, int channels,
                      int seed)
{
    auto file = folder.getChildFile(name);
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(new juce::FileOutputStream(file), 44100.0, (unsigned) channels, bits, {}, 0));
    juce::AudioBuffer<float> b(channels, samples);
    juce::Random random(seed);
    const double step = std::ldexp(1.0, 1 - std::min(bits, 24));  // one step of the source
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
        {
            const int run = (i / 40000 + seed) % 5;
            double v = 0.0;
            switch (run)
            {
                case 0: v = (random.nextDouble() * 2.0 - 1.0); break;
                case 1: v = (random.nextInt(65536) - 32768) / 32768.0; break;        // on the 16-bit grid
                case 2: v = 0.0; break;                                              // silence
                case 3: v = (i & 1) ? 1.0 - step : -1.0; break;                       // full scale
                default: v = (random.nextDouble() * 2.0 - 1.0) * (bits == 32 ? 1.5 : 0.25); break;
            }
            if (bits < 32)
                v = std::floor(v / step) * step;
            b.setSample(ch, i, (float) v);
        }
    EXPECT_TRUE(writer->writeFromAudioSampleBuffer(b, 0, samples));
    return file;
}

using ProjectRows::row;

struct Master : ::testing::Test
{
    RecordingPrompter prompter;
    std::unique_ptr<juce::BlowFish> cipher = RunKey::makeCipher("0123abcd");
    juce::File sources = TestEnvironment::freshFolder("identity-sources");
    juce::File set = TestEnvironment::freshFolder("identity-set");
    CDItem cd;

    // Tracks behind pauses and index offsets, with leftover samples carried
    // from row to row; every source longer than one of the writer's blocks.
    void addTracks(const std::vector<std::pair<int, int>>& bitsAndChannels)
    {
        int track = 1;
        for (auto [bits, channels] : bitsAndChannels)
        {
            const int samples = 150000 + 7919 * track;
            auto f = makeSource(sources, "t" + juce::String(track) + ".wav", samples, bits, channels, track);
            if (track > 1)
                cd.items.add(row(track, 0, 30 + track));
            auto r = row(track, 1, samples / spf, samples % spf, f);
            r->indexOffset = track % 3 == 0 ? 0 : 4 + track;
            cd.items.add(r);
            ++track;
        }
    }

    juce::String imageDigest()
    {
        CustomGridModel::renumberItems(cd);
        if (! DDPExportCommand::run(cd, set, false, cipher.get(), prompter))
            return "export failed: " + prompter.messages().joinIntoString("\n");
        const auto image = set.getChildFile("IMAGE.DAT");
        const auto independent = juce::MD5(image).toHexString();
        const auto list = set.getChildFile("MD5-Checksum.md5").loadFileAsString();
        if (! list.contains(independent + " *IMAGE.DAT\r\n"))
            return "MD5 list disagrees with the image: " + list;
        return independent;
    }
};
}

TEST_F(Master, TwentyFourBitFinishIsByteIdentical)
{
    addTracks({ { 24, 2 }, { 24, 1 }, { 24, 2 }, { 24, 2 } });
    EXPECT_EQ(imageDigest(), "4e61f20770d92835283e37bf79e4bbb6");
}

TEST_F(Master, SixteenBitFinishIsByteIdentical)
{
    addTracks({ { 16, 2 }, { 16, 1 }, { 16, 2 } });
    EXPECT_EQ(imageDigest(), "ada81eb60bec1e4cb68b89d6d3becba2");
}

TEST_F(Master, MixedWordLengthsFinishIsByteIdentical)
{
    // 8-bit and 32-bit float sources (with samples beyond full scale) beside
    // 16 and 24 bits. The floating-point tracks are read as every source in
    // floating point is, converted: clipped, and dithered with the draws of
    // their sample positions (the integer tracks' bytes are those of
    // SourceGolden, taken before sources were converted).
    addTracks({ { 8, 2 }, { 16, 2 }, { 32, 2 }, { 24, 1 }, { 32, 1 } });
    EXPECT_EQ(imageDigest(), "690f2c9c5c591d69e309fa4fee9d303c");
}

// Every argument combination of the word-length reduction, over blocks of
// several sizes in a row (state carried between them), including values off
// any grid, beyond full scale, infinities and NaN.
TEST(DitherIdentity, EveryArgumentCombinationIsByteIdentical)
{
    juce::MemoryBlock all;
    for (int dither = 0; dither <= 2; ++dither)
        for (int shaping = 0; shaping <= 4; ++shaping)
            for (int wordLength = 0; wordLength <= 3; ++wordLength)
            {
                Dither state(1234 + (uint64_t) (dither * 100 + shaping * 10 + wordLength));
                juce::Random random(dither * 100 + shaping * 10 + wordLength);
                for (int size : { 1, 7, 64, 1000, 4097 })
                {
                    juce::AudioBuffer<float> b(2, size);
                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < size; ++i)
                        {
                            float v;
                            switch (random.nextInt(12))
                            {
                                case 0: v = std::numeric_limits<float>::quiet_NaN(); break;
                                case 1: v = (random.nextBool() ? 1.0f : -1.0f) * std::numeric_limits<float>::infinity(); break;
                                case 2: v = (random.nextFloat() * 2.0f - 1.0f) * 300.0f; break;
                                case 3: v = (float) ((random.nextInt(65536) - 32768) / 32768.0); break;
                                case 4: v = 0.0f; break;
                                default: v = random.nextFloat() * 2.0f - 1.0f; break;
                            }
                            b.setSample(ch, i, v);
                        }
                    // Now and then a whole block on the 16-bit grid.
                    if (size == 64)
                        for (int ch = 0; ch < 2; ++ch)
                            for (int i = 0; i < size; ++i)
                                b.setSample(ch, i, (float) ((random.nextInt(65536) - 32768) / 32768.0));
                    applyDither(&b, dither, shaping, wordLength, state);
                    for (int ch = 0; ch < 2; ++ch)
                        all.append(b.getReadPointer(ch), sizeof(float) * (size_t) size);
                    juce::HeapBlock<char> pcm((size_t) size * 4);
                    Dither::toInt16LE(b, 0, size, pcm.get());
                    all.append(pcm.get(), (size_t) size * 4);
                }
            }
    EXPECT_EQ(juce::MD5(all).toHexString(), "22d64344fa0bc6750d55f1ab060494d2");
}
