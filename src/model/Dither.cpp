#include "Dither.h"

#include <cmath>

namespace
{
struct Filter
{
    int taps;
    double c[9];
};

// Published 44.1 kHz shapers: five-tap minimally audible, nine-tap improved
// E-weighted, nine-tap F-weighted.
const Filter filters[3] = {
    { 5, { 2.033, -2.165, 1.959, -1.59, 0.6149 } },
    { 9, { 2.847, -4.685, 6.214, -7.184, 6.639, -5.032, 3.263, -1.632, 0.4191 } },
    { 9, { 2.412, -3.37, 3.937, -4.174, 3.353, -2.205, 1.281, -0.569, 0.0847 } },
};

constexpr float scale = 8388608.0f;           // 2^23
constexpr double inverseScale = 1.0 / 8388608.0;
constexpr float limit = 1073741824.0f;         // 2^30: far beyond full scale, safe from overflow

// A sample on the 2^23 integer scale, truncated toward zero.
inline int64_t toScale(float s) noexcept
{
    float x = s * scale;
    if (! (x == x))
        return 0;  // NaN
    x = juce::jlimit(-limit, limit, x);
    return (int64_t) x;
}

inline bool onGrid(float s, int64_t mask) noexcept
{
    const float x = s * scale;
    if (! (x >= -limit && x <= limit))
        return false;
    const auto i = (int64_t) x;
    return (float) i == x && (i & mask) == 0;
}
}

Dither::Dither(uint64_t s) noexcept : seed(s), randomState(s)
{
}

uint64_t Dither::nextRandom() noexcept
{
    // splitmix64
    uint64_t z = (randomState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

void Dither::reset() noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        lastError[ch] = 0;
        lastRandom[ch] = 0;
        for (auto& h : history[ch])
            h = 0.0;
    }
    randomState = seed;
}

void Dither::apply(juce::AudioBuffer<float>& buffer, int dither, int shaping, int wordLength) noexcept
{
    if (dither == 0 && shaping == 0 && wordLength == 0)
        return;
    if (buffer.getNumChannels() < 2)
        return;

    const int64_t m = wordLength == 1 ? 0xFF : wordLength == 2 ? 0x0F : 0;
    const int64_t h = (m + 1) / 2;
    const Filter* filter = shaping >= 1 && shaping <= 3 ? &filters[shaping - 1] : nullptr;
    const int n = buffer.getNumSamples();
    float* channel[2] = { buffer.getWritePointer(0), buffer.getWritePointer(1) };

    // Audio already at the target word length needs no requantisation: it
    // passes unchanged, so a 16-bit source and digital silence stay exact.
    if (m != 0)
    {
        bool pending = false;
        if (filter != nullptr)
            for (int ch = 0; ch < 2; ++ch)
            {
                pending = pending || lastError[ch] != 0;
                for (int k = 0; k < filter->taps; ++k)
                    pending = pending || history[ch][k] != 0.0;
            }
        if (! pending)
        {
            bool all = true;
            for (int ch = 0; ch < 2 && all; ++ch)
                for (int i = 0; i < n && all; ++i)
                    all = onGrid(channel[ch][i], m);
            if (all)
                return;
        }
    }

    for (int i = 0; i < n; ++i)
    {
        int64_t x[2] = { toScale(channel[0][i]), toScale(channel[1][i]) };
        int64_t d[2] = { 0, 0 };

        if (dither == 1)
        {
            const uint64_t v = nextRandom();
            const int64_t r1 = (int64_t) (v >> 48) & m, r2 = (int64_t) (v >> 32) & m;
            const int64_t r3 = (int64_t) (v >> 16) & m, r4 = (int64_t) v & m;
            d[0] = h + r3 - r1;
            d[1] = h + r4 - r2;
            lastRandom[0] = (int) r3;
            lastRandom[1] = (int) r4;
        }
        else if (dither >= 2)
        {
            const uint64_t v = nextRandom();
            const int64_t r1 = (int64_t) (v >> 32) & m, r2 = (int64_t) v & m;
            d[0] = h + r1 - lastRandom[0];
            d[1] = h + r2 - lastRandom[1];
            lastRandom[0] = (int) r1;
            lastRandom[1] = (int) r2;
        }

        for (int ch = 0; ch < 2; ++ch)
        {
            if (filter != nullptr)
            {
                auto* hist = history[ch];
                hist[0] = lastError[ch];
                double a = 0.0;
                for (int k = 0; k < filter->taps; ++k)
                    a += filter->c[k] * hist[k];
                for (int k = filter->taps - 1; k > 0; --k)
                    hist[k] = hist[k - 1];
                x[ch] = (int64_t) juce::jlimit(-2147483648.0, 2147483647.0, (double) x[ch] - a);
            }
            const int64_t y = (x[ch] + d[ch]) & ~m;
            channel[ch][i] = (float) ((double) y * inverseScale);
            lastError[ch] = (int) juce::jlimit<int64_t>(-(1 << 30), 1 << 30, y - x[ch]);
        }
    }
}

int16_t Dither::toInt16(float sample) noexcept
{
    const double v = std::floor((double) sample * 32768.0 + 0.5);
    if (! (v == v))
        return 0;
    return (int16_t) juce::jlimit(-32768.0, 32767.0, v);
}

void Dither::toInt16LE(const juce::AudioBuffer<float>& buffer, int start, int numSamples, void* dest) noexcept
{
    if (buffer.getNumChannels() < 1)
        return;
    const float* left = buffer.getReadPointer(0, start);
    const float* right = buffer.getNumChannels() > 1 ? buffer.getReadPointer(1, start) : left;
    auto* out = static_cast<uint8_t*>(dest);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto l = (uint16_t) toInt16(left[i]);
        const auto r = (uint16_t) toInt16(right[i]);
        out[0] = (uint8_t) (l & 0xFF);
        out[1] = (uint8_t) (l >> 8);
        out[2] = (uint8_t) (r & 0xFF);
        out[3] = (uint8_t) (r >> 8);
        out += 4;
    }
}

void applyDither(juce::AudioBuffer<float>* buffer, int dither, int shaping, int wordLength, Dither& state) noexcept
{
    if (buffer != nullptr)
        state.apply(*buffer, dither, shaping, wordLength);
}

void resetDither(Dither& state) noexcept
{
    state.reset();
}
