/*
 * Tests check applyDither, resetDither and Dither's 16-bit conversions on stereo buffers filled
 * with seeded noise or with exact 24-bit values. The helpers build those inputs and compare
 * buffers byte for byte. onScale expresses a sample in units of 2^-23, so grid and error checks
 * work on whole numbers held in doubles. Each test builds its own Dither state, and some call
 * resetDither between blocks to show that the output repeats. The tests pass applyDither the
 * buffer, then the dither kind, the shaping kind, the word length and the state.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "model/Dither.h"

namespace
{
// A 16-bit step is 256 of these units and a 20-bit step is 16 of them.
constexpr double unit = 1.0 / 8388608.0;  // 2^-23

// nextFloat gives [0, 1), so the samples fall in [-amplitude, amplitude). They lie off the 24-bit
// grid, and a given seed always gives the same buffer.
juce::AudioBuffer<float> noiseBuffer(int samples, int seed, float amplitude = 0.9f)
{
    juce::AudioBuffer<float> b(2, samples);
    juce::Random r(seed);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < samples; ++i)
            b.setSample(ch, i, (r.nextFloat() * 2.0f - 1.0f) * amplitude);
    return b;
}

// Samples as a 24-bit source gives them: multiples of 2^-23.
juce::AudioBuffer<float> source24(int samples, int seed)
{
    juce::AudioBuffer<float> b(2, samples);
    juce::Random r(seed);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < samples; ++i)
            b.setSample(ch, i, (float) ((r.nextInt(1 << 24) - (1 << 23)) * unit));
    return b;
}

// Compares raw bytes, so -0.0 against 0.0 counts as a difference. The channel and sample counts
// are taken from a, so b must be at least as large.
bool same(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (memcmp(a.getReadPointer(ch), b.getReadPointer(ch), sizeof(float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

// Dividing by a power of two only shifts the exponent, so the unit count is exact.
double onScale(float s) { return (double) s / unit; }
}

TEST(Dither, AllZeroArgumentsLeaveTheBufferUntouched)
{
    auto buffer = noiseBuffer(512, 1);
    const auto copy = buffer;
    Dither state;
    // With dither, shaping and word length all zero, even off-grid noise must come back bit for
    // bit.
    applyDither(&buffer, 0, 0, 0, state);
    EXPECT_TRUE(same(buffer, copy));
}

TEST(Dither, TruncationWithoutDither)
{
    juce::AudioBuffer<float> b(2, 3);
    b.setSample(0, 0, (float) (0.5 + 100 * unit));
    b.setSample(1, 0, (float) (-100 * unit));
    b.setSample(0, 1, 1.25f);
    b.setSample(1, 1, -1.25f);
    b.setSample(0, 2, (float) (0.5 + 16 * unit + 3 * unit));
    b.setSample(1, 2, 0.0f);
    Dither state;
    // Word length 1 without dither quantises to multiples of 256 units.
    applyDither(&b, 0, 0, 1, state);
    EXPECT_EQ(b.getSample(0, 0), 0.5f);
    // -100 units lands on -256, one step below, so this quantisation rounds toward minus infinity
    // rather than toward zero.
    EXPECT_EQ(b.getSample(1, 0), (float) (-256 * unit));
    EXPECT_EQ(b.getSample(0, 1), 1.25f);  // no clipping here
    EXPECT_EQ(b.getSample(1, 1), -1.25f);
    // 0.5 + 19 units drops to 0.5, because 0.5 is itself a multiple of 256 units.
    EXPECT_EQ(b.getSample(0, 2), 0.5f);
}

TEST(Dither, TriangularDitherTo16And20Bits)
{
    for (int wordLength : { 1, 2 })
    {
        const int step = wordLength == 1 ? 256 : 16;
        // For example, 384 = 256 + 128 and 24 = 16 + 8.
        const double reach = wordLength == 1 ? 384 : 24;  // the step plus the dither's reach
        auto buffer = source24(20000, 7);
        const auto input = buffer;
        Dither state;
        applyDither(&buffer, 1, 0, wordLength, state);
        bool changed = false;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const double y = onScale(buffer.getSample(ch, i));
                // Every output must be a whole multiple of the target step. A negative multiple
                // gives -0.0 from fmod, which still equals 0.0.
                ASSERT_EQ(std::fmod(y, step), 0.0) << wordLength << " " << i;
                ASSERT_LT(std::abs(y - onScale(input.getSample(ch, i))), reach);
                changed = changed || y != onScale(input.getSample(ch, i));
            }
        // Random 24-bit input is almost never already on the coarser grid, so at least one sample
        // must have moved.
        EXPECT_TRUE(changed);
    }
}

TEST(Dither, TriangularDitherIsUnbiased)
{
    // A constant 100 units above a 16-bit step comes out as that step or the
    // next ones, averaging to the input.
    juce::AudioBuffer<float> b(2, 40000);
    // 40 steps of 256 plus 100 gives 10340 units, which lies 100 units above the step at 10240.
    const float value = (float) ((256 * 40 + 100) * unit);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill(b.getWritePointer(ch), value, b.getNumSamples());
    Dither state;
    applyDither(&b, 1, 0, 1, state);
    for (int ch = 0; ch < 2; ++ch)
    {
        double sum = 0;
        for (int i = 0; i < b.getNumSamples(); ++i)
            sum += onScale(b.getSample(ch, i));
        // Plain truncation would average 10240, which is 100 units off. A mean within 4 units over
        // 40000 samples shows the dither removes that bias.
        EXPECT_NEAR(sum / b.getNumSamples(), 256 * 40 + 100, 4.0);
    }
}

TEST(Dither, WordLengthThreePassesThroughTheScaleOnly)
{
    juce::AudioBuffer<float> b(2, 2);
    b.setSample(0, 0, (float) (1000.75 * unit));
    b.setSample(1, 0, (float) (-1000.75 * unit));
    b.setSample(0, 1, (float) (5 * unit));
    b.setSample(1, 1, 0.0f);
    Dither state;
    // Word length 3 keeps the 24-bit grid: 1000.75 becomes 1000 and -1000.75 becomes -1000, while
    // 5, already on the grid, gains no noise.
    applyDither(&b, 1, 0, 3, state);
    EXPECT_EQ(onScale(b.getSample(0, 0)), 1000.0);
    EXPECT_EQ(onScale(b.getSample(1, 0)), -1000.0);  // truncation toward zero
    EXPECT_EQ(onScale(b.getSample(0, 1)), 5.0);
}

TEST(Dither, SixteenBitSourcePassesBitExact)
{
    // Every 16-bit value, as JUCE's readers give it (v / 32768), through the
    // dither the writer uses and the conversion back to 16 bits.
    const int n = 65536;
    juce::AudioBuffer<float> stereo(2, n), mono(1, n);
    for (int i = 0; i < n; ++i)
    {
        const int v = i - 32768;
        stereo.setSample(0, i, (float) (v * (1.0 / 32768.0)));
        // The right channel runs through the same values in reverse, so every left value is paired
        // with a different right value.
        stereo.setSample(1, i, (float) (-(v + 1) * (1.0 / 32768.0)));
        mono.setSample(0, i, (float) (v * (1.0 / 32768.0)));
    }
    Dither state;
    // Each block refers to stereo's own memory, so the dither writes in place. 65536 / 4096 gives
    // 16 blocks, and one state carries across all of them.
    for (int start = 0; start < n; start += 4096)
    {
        juce::AudioBuffer<float> block(stereo.getArrayOfWritePointers(), 2, start, 4096);
        applyDither(&block, 1, 0, 1, state);
    }
    // Each frame takes 4 bytes, two little-endian 16-bit samples. The mono buffer also takes 4
    // bytes per frame, because its one channel lands in both slots, as ml and mr check.
    std::vector<uint8_t> out((size_t) n * 4), monoOut((size_t) n * 4);
    Dither::toInt16LE(stereo, 0, n, out.data());
    Dither::toInt16LE(mono, 0, n, monoOut.data());
    for (int i = 0; i < n; ++i)
    {
        const int v = i - 32768;
        // Low byte first, then the high byte shifted left by 8. The int16_t cast restores the
        // sign.
        const auto left = (int16_t) (out[(size_t) i * 4] | (out[(size_t) i * 4 + 1] << 8));
        const auto right = (int16_t) (out[(size_t) i * 4 + 2] | (out[(size_t) i * 4 + 3] << 8));
        ASSERT_EQ(left, v);
        ASSERT_EQ(right, -(v + 1));
        ASSERT_EQ(Dither::toInt16((float) (v / 32768.0)), v);
        const auto ml = (int16_t) (monoOut[(size_t) i * 4] | (monoOut[(size_t) i * 4 + 1] << 8));
        const auto mr = (int16_t) (monoOut[(size_t) i * 4 + 2] | (monoOut[(size_t) i * 4 + 3] << 8));
        ASSERT_EQ(ml, v);
        ASSERT_EQ(mr, v);
    }
}

TEST(Dither, ConversionRoundsAndLimits)
{
    // Full scale maps to 32767, not 32768, and anything above clips there, while -1.0 reaches
    // -32768 exactly.
    EXPECT_EQ(Dither::toInt16(1.0f), 32767);
    EXPECT_EQ(Dither::toInt16(1.5f), 32767);
    EXPECT_EQ(Dither::toInt16(-1.0f), -32768);
    EXPECT_EQ(Dither::toInt16(-7.0f), -32768);
    // Conversion rounds to nearest: 100.4 gives 100 and 100.6 gives 101. NaN gives 0.
    EXPECT_EQ(Dither::toInt16((float) (100.4 / 32768)), 100);
    EXPECT_EQ(Dither::toInt16((float) (100.6 / 32768)), 101);
    EXPECT_EQ(Dither::toInt16(std::nanf("")), 0);
}

TEST(Dither, SilenceStaysSilenceAfterReset)
{
    for (int dither : { 0, 1, 2 })
        for (int shaping : { 0, 1, 2, 3 })
        {
            Dither state;
            auto noise = source24(1000, 3);
            // The noise block leaves state behind. After resetDither, silence must come out as
            // exact zeros for every mix of dither 0 to 2 and shaping 0 to 3.
            applyDither(&noise, dither, shaping, 1, state);
            resetDither(state);
            juce::AudioBuffer<float> silence(2, 1000);
            silence.clear();
            applyDither(&silence, dither, shaping, 1, state);
            EXPECT_EQ(silence.getMagnitude(0, 1000), 0.0f) << dither << " " << shaping;
        }
}

TEST(Dither, NoiseShapingStaysOnTheGrid)
{
    for (int shaping : { 1, 2, 3 })
    {
        auto buffer = source24(10000, 11);
        for (int ch = 0; ch < 2; ++ch)
            buffer.applyGain(ch, 0, buffer.getNumSamples(), 0.5f);
        const auto input = buffer;
        Dither state;
        applyDither(&buffer, 1, shaping, 1, state);
        double errorSum = 0;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const double y = onScale(buffer.getSample(0, i));
            // Only channel 0 is checked. Every output must sit on the 16-bit grid of 256 units,
            // and 64 units below is a quarter of a step.
            ASSERT_EQ(std::fmod(y, 256), 0.0);
            errorSum += y - onScale(input.getSample(0, i));
        }
        // Shaped noise moves the error up in frequency; it stays small and centred.
        EXPECT_LT(std::abs(errorSum / buffer.getNumSamples()), 64.0) << shaping;
    }
}

TEST(Dither, SameSeedSameOutputAndStatesAreIndependent)
{
    const auto input = source24(4096, 5);
    auto once = input, again = input, other = input;
    Dither a, b;
    // b works on other audio between a's blocks: a's output does not change.
    auto elsewhere = source24(4096, 6);
    // b works on unrelated audio, with other settings, before and after a's block. If the states
    // shared anything, once and again would differ.
    applyDither(&elsewhere, 2, 3, 1, b);
    applyDither(&once, 1, 0, 1, a);
    applyDither(&elsewhere, 2, 3, 1, b);
    resetDither(a);
    applyDither(&again, 1, 0, 1, a);
    EXPECT_TRUE(same(once, again));

    Dither fresh;
    // A default-built state must match a after reset, so resetDither returns to the same starting
    // draws.
    applyDither(&other, 1, 0, 1, fresh);
    EXPECT_TRUE(same(once, other));

    Dither seeded(42);
    auto differentSeed = input;
    applyDither(&differentSeed, 1, 0, 1, seeded);
    // A state built with seed 42 must give different bytes, so the seed drives the dither draws.
    EXPECT_FALSE(same(once, differentSeed));
}

TEST(Dither, FurtherChannelsAndShortBuffersAreLeftAlone)
{
    juce::AudioBuffer<float> b(3, 4);
    b.clear();
    b.setSample(2, 0, (float) (7 * unit));
    b.setSample(0, 0, (float) (7 * unit));
    Dither state;
    // Only the first two channels are processed: channel 0 drops from 7 units to 0 on the 16-bit
    // grid, while channel 2 keeps its value.
    applyDither(&b, 0, 0, 1, state);
    EXPECT_EQ(b.getSample(0, 0), 0.0f);
    EXPECT_EQ(b.getSample(2, 0), (float) (7 * unit));

    juce::AudioBuffer<float> one(1, 4);
    one.clear();
    one.setSample(0, 1, (float) (7 * unit));
    // A one-channel buffer stays untouched even with dither on. A null buffer must be accepted as
    // well.
    applyDither(&one, 1, 0, 1, state);
    EXPECT_EQ(one.getSample(0, 1), (float) (7 * unit));
    applyDither(nullptr, 1, 0, 1, state);
}

TEST(Dither, DrawsNumberedByFrameMatchTheStreamFromReset)
{
    // A stream dithered front to back from reset (every frame drawn, since
    // the block as a whole is not on the grid), and each tile of it dithered
    // on its own by its position, in any order: the same bytes, but for a
    // tile on the grid, which the positional form passes unchanged.
    auto input = source24(5000, 9);
    // Frames 2048 to 3071 become the exact 16-bit values i - 2500, so that tile sits on the 16-bit
    // grid.
    for (int i = 2048; i < 3072; ++i)
        for (int ch = 0; ch < 2; ++ch)
            input.setSample(ch, i, (float) ((i - 2500) * 256 * unit));
    std::vector<int16_t> stream(2 * 5000), tiles(2 * 5000);
    Dither d;
    d.applyToInt16LE(input, 5000, 1, stream.data());
    // The tiles go out of order, and the one at 4096 holds only 904 frames (5000 - 4096).
    for (const int first : { 4096, 0, 2048, 3072, 1024 })
    {
        const int n = std::min(1024, 5000 - first);
        // The first frame's number is passed as the position, so the draws depend on the frame
        // index rather than on call order. Output goes to 2 * first because each frame holds two
        // interleaved samples.
        d.applyToInt16LEAt(input.getReadPointer(0, first), input.getReadPointer(1, first), n, (uint64_t) first,
                           tiles.data() + 2 * first);
    }
    for (int i = 0; i < 2 * 5000; ++i)
    {
        // Index i / 2 is the frame, and in the on-grid tile both channels must hold exactly that
        // frame's value.
        if (i >= 2 * 2048 && i < 2 * 3072)
            ASSERT_EQ(tiles[(size_t) i], (int16_t) (i / 2 - 2500)) << i;
        else
            ASSERT_EQ(tiles[(size_t) i], stream[(size_t) i]) << i;
    }
}
