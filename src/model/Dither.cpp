#include "Dither.h"

#include <algorithm>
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

// toScale in 32 bits, written without branches so that loops over it vectorise.
forcedinline int32_t toScale32(float s) noexcept
{
    float x = s * scale;
    x = x == x ? x : 0.0f;
    x = x < -limit ? -limit : x;
    x = x > limit ? limit : x;
    return (int32_t) x;
}

// A value on the integer scale whose 8 low bits are clear, as its 16-bit
// sample: the value over 256, limited to the 16-bit range. Equal to toInt16
// of the value as a float sample.
forcedinline int16_t toInt16FromScale(int32_t y) noexcept
{
    int32_t q = y >> 8;
    q = q < -32768 ? -32768 : q;
    q = q > 32767 ? 32767 : q;
    return (int16_t) juce::ByteOrder::swapIfBigEndian((uint16_t) q);
}

// Whether every sample lies on the grid of the mask: a whole number on the
// integer scale, within its range, with the mask's bits clear.
bool onGrid(const float* s, int n, int32_t mask) noexcept
{
    constexpr int tile = 1024;
    for (int start = 0; start < n; start += tile)
    {
        const int count = std::min(tile, n - start);
        int bad = 0;
        for (int i = 0; i < count; ++i)
        {
            const float x = s[start + i] * scale;
            const bool inRange = x >= -limit && x <= limit;
            const int32_t v = (int32_t) (inRange ? x : 0.0f);
            bad |= (int) (! inRange) | (int) ((float) v != x) | (v & mask);
        }
        if (bad != 0)
            return false;
    }
    return true;
}

constexpr int tile = 1024;
constexpr uint64_t golden = 0x9E3779B97F4A7C15ull;

// Where the compiler can make a copy for processors with 64-bit vector
// multiplies, the dither draws use it (chosen once at load time); the values
// are the same integers either way.
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && ! defined(__SANITIZE_ADDRESS__)
 #define DITHER_VECTOR_CLONES __attribute__((target_clones("default", "arch=x86-64-v4")))
#else
 #define DITHER_VECTOR_CLONES
#endif

// The triangular dither of a whole tile of frames from the random state
// before it: draw i is splitmix64 at state + (i + 1) x golden, so the draws
// are independent of each other and the loop vectorises. The caller uses as
// many as it needs.
DITHER_VECTOR_CLONES
void drawTriangularTile(uint64_t state, int32_t h, int32_t m, int32_t* __restrict left,
                        int32_t* __restrict right) noexcept
{
    for (int i = 0; i < tile; ++i)
    {
        uint64_t z = state + (uint64_t) (i + 1) * golden;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        const uint64_t v = z ^ (z >> 31);
        left[i] = h + ((int32_t) (v >> 16) & m) - ((int32_t) (v >> 48) & m);
        right[i] = h + ((int32_t) v & m) - ((int32_t) (v >> 32) & m);
    }
}

// The reduction of one tile of a channel in place (no noise shaping): y =
// (x + d) with the mask's bits cleared, stored as a float sample. Kept free of
// branches and aliasing so that the compiler vectorises it.
forcedinline void reduceTile(float* __restrict s, const int32_t* __restrict d, int32_t m, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        s[i] = (float) ((toScale32(s[i]) + d[i]) & ~m) * (1.0f / scale);
}

// The same reduction to 16 bits of a tile of both channels, written as
// interleaved 16-bit samples.
forcedinline void reduceTileTo16(const float* __restrict l, const float* __restrict r,
                                 const int32_t* __restrict dl, const int32_t* __restrict dr,
                                 int16_t* __restrict out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        out[2 * i] = toInt16FromScale((toScale32(l[i]) + dl[i]) & ~0xFF);
        out[2 * i + 1] = toInt16FromScale((toScale32(r[i]) + dr[i]) & ~0xFF);
    }
}

// reduceTileTo16 for samples already on the integer scale.
forcedinline void reduceIntTileTo16(const int32_t* __restrict l, const int32_t* __restrict r,
                                    const int32_t* __restrict dl, const int32_t* __restrict dr,
                                    int16_t* __restrict out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        out[2 * i] = toInt16FromScale((l[i] + dl[i]) & ~0xFF);
        out[2 * i + 1] = toInt16FromScale((r[i] + dr[i]) & ~0xFF);
    }
}

forcedinline void gridTileTo16(const float* __restrict l, const float* __restrict r,
                               int16_t* __restrict out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        out[2 * i] = toInt16FromScale(toScale32(l[i]));
        out[2 * i + 1] = toInt16FromScale(toScale32(r[i]));
    }
}
}

Dither::Dither(uint64_t s) noexcept : seed(s), randomState(s)
{
}

uint64_t Dither::nextRandom() noexcept
{
    return mix(randomState += golden);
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
        if (! pending && onGrid(channel[0], n, (int32_t) m) && onGrid(channel[1], n, (int32_t) m))
            return;
    }

    if (filter == nullptr)
    {
        applyUnshaped(channel, n, dither, (int32_t) m);
        return;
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
            auto* hist = history[ch];
            hist[0] = lastError[ch];
            double a = 0.0;
            for (int k = 0; k < filter->taps; ++k)
                a += filter->c[k] * hist[k];
            for (int k = filter->taps - 1; k > 0; --k)
                hist[k] = hist[k - 1];
            x[ch] = (int64_t) juce::jlimit(-2147483648.0, 2147483647.0, (double) x[ch] - a);
            const int64_t y = (x[ch] + d[ch]) & ~m;
            channel[ch][i] = (float) ((double) y * inverseScale);
            lastError[ch] = (int) juce::jlimit<int64_t>(-(1 << 30), 1 << 30, y - x[ch]);
        }
    }
}

void Dither::drawDither(int dither, int32_t m, int n, int32_t* dl, int32_t* dr) noexcept
{
    const int32_t h = (m + 1) / 2;
    if (dither == 1)
    {
        // One draw per frame; the draws are independent of each other.
        jassert(n <= tile);
        drawTriangularTile(randomState, h, m, dl, dr);
        if (n > 0)
        {
            randomState += (uint64_t) n * golden;
            const uint64_t v = mix(randomState);
            lastRandom[0] = (int) ((v >> 16) & (uint64_t) m);
            lastRandom[1] = (int) (v & (uint64_t) m);
        }
    }
    else if (dither >= 2)
    {
        int last0 = lastRandom[0], last1 = lastRandom[1];
        for (int i = 0; i < n; ++i)
        {
            const uint64_t v = nextRandom();
            const int32_t r1 = (int32_t) (v >> 32) & m, r2 = (int32_t) v & m;
            dl[i] = h + r1 - last0;
            dr[i] = h + r2 - last1;
            last0 = r1;
            last1 = r2;
        }
        lastRandom[0] = last0;
        lastRandom[1] = last1;
    }
    else
    {
        std::fill(dl, dl + n, 0);
        std::fill(dr, dr + n, 0);
    }
}

void Dither::applyUnshaped(float* const* channel, int n, int dither, int32_t m) noexcept
{
    // The same arithmetic as the shaped loop without its filter, split by
    // channel in tiles so that the compiler can vectorise each pass. Samples
    // are within +-2^30 on the integer scale and dither within +-2^8, so 32
    // bits hold every value; y as a float times 2^-23 is the same single
    // rounding as y times 2^-23 in double precision rounded to float.
    alignas(16) int32_t d[2][tile];
    for (int start = 0; start < n; start += tile)
    {
        const int count = std::min(tile, n - start);
        drawDither(dither, m, count, d[0], d[1]);
        for (int ch = 0; ch < 2; ++ch)
        {
            float* s = channel[ch] + start;
            if (start + count == n)
            {
                const int32_t x = toScale32(s[count - 1]);
                lastError[ch] = ((x + d[ch][count - 1]) & ~m) - x;
            }
            if (count == tile)
                reduceTile(s, d[ch], m, tile);
            else
                reduceTile(s, d[ch], m, count);
        }
    }
}

void Dither::applyToInt16LE(const juce::AudioBuffer<float>& buffer, int numSamples, int dither, void* dest) noexcept
{
    if (buffer.getNumChannels() < 2 || numSamples <= 0)
        return;
    const float* left = buffer.getReadPointer(0);
    const float* right = buffer.getReadPointer(1);
    auto* out = static_cast<int16_t*>(dest);
    constexpr int32_t m = 0xFF;

    // Audio already on the 16-bit grid passes unchanged and draws no dither.
    if (onGrid(left, numSamples, m) && onGrid(right, numSamples, m))
    {
        for (int start = 0; start < numSamples; start += tile)
        {
            const int count = std::min(tile, numSamples - start);
            if (count == tile)
                gridTileTo16(left + start, right + start, out + 2 * start, tile);
            else
                gridTileTo16(left + start, right + start, out + 2 * start, count);
        }
        return;
    }

    alignas(16) int32_t d[2][tile];
    for (int start = 0; start < numSamples; start += tile)
    {
        const int count = std::min(tile, numSamples - start);
        drawDither(dither, m, count, d[0], d[1]);
        const float* l = left + start;
        const float* r = right + start;
        if (start + count == numSamples)
        {
            const int32_t xl = toScale32(l[count - 1]), xr = toScale32(r[count - 1]);
            lastError[0] = ((xl + d[0][count - 1]) & ~m) - xl;
            lastError[1] = ((xr + d[1][count - 1]) & ~m) - xr;
        }
        // On the 16-bit grid y / 256 is the 16-bit sample itself.
        if (count == tile)
            reduceTileTo16(l, r, d[0], d[1], out + 2 * start, tile);
        else
            reduceTileTo16(l, r, d[0], d[1], out + 2 * start, count);
    }
}

void Dither::applyToInt16LEAt(const float* left, const float* right, int n, uint64_t frame, void* dest) const noexcept
{
    if (n <= 0)
        return;
    jassert(n <= tile);
    n = std::min(n, tile);
    auto* out = static_cast<int16_t*>(dest);
    constexpr int32_t m = 0xFF;
    if (onGrid(left, n, m) && onGrid(right, n, m))
    {
        gridTileTo16(left, right, out, n);
        return;
    }
    alignas(16) int32_t d[2][tile];
    drawTriangularTile(seed + frame * golden, (m + 1) / 2, m, d[0], d[1]);
    if (n == tile)
        reduceTileTo16(left, right, d[0], d[1], out, tile);
    else
        reduceTileTo16(left, right, d[0], d[1], out, n);
}

void Dither::applyToInt16LEFrom24(const uint8_t* frames, int numSamples, int dither, void* dest) noexcept
{
    if (numSamples <= 0)
        return;
    auto* out = static_cast<int16_t*>(dest);
    constexpr int32_t m = 0xFF;
    // Sample i of the interleaved frames, sign-extended.
    const auto sample = [frames](int i) {
        const uint8_t* p = frames + 3 * i;
        return (int32_t) (((uint32_t) p[0] << 8) | ((uint32_t) p[1] << 16) | ((uint32_t) p[2] << 24)) >> 8;
    };

    // On the 16-bit grid (every low byte zero) the upper two bytes are the
    // 16-bit sample, and no dither is drawn.
    bool grid = true;
    for (int i = 0; i < 2 * numSamples && grid; ++i)
        grid = frames[3 * i] == 0;
    if (grid)
    {
        for (int i = 0; i < 2 * numSamples; ++i)
            out[i] = toInt16FromScale(sample(i));
        return;
    }

    alignas(16) int32_t d[2][tile];
    alignas(16) int32_t x[2][tile];
    for (int start = 0; start < numSamples; start += tile)
    {
        const int count = std::min(tile, numSamples - start);
        drawDither(dither, m, count, d[0], d[1]);
        if (start + count == numSamples)
            for (int ch = 0; ch < 2; ++ch)
            {
                const int32_t x = sample(2 * (numSamples - 1) + ch);
                lastError[ch] = ((x + d[ch][count - 1]) & ~m) - x;
            }
        const uint8_t* f = frames + 6 * start;
        for (int i = 0; i < count; ++i)
        {
            const uint8_t* p = f + 6 * i;
            x[0][i] = (int32_t) (((uint32_t) p[0] << 8) | ((uint32_t) p[1] << 16) | ((uint32_t) p[2] << 24)) >> 8;
            x[1][i] = (int32_t) (((uint32_t) p[3] << 8) | ((uint32_t) p[4] << 16) | ((uint32_t) p[5] << 24)) >> 8;
        }
        if (count == tile)
            reduceIntTileTo16(x[0], x[1], d[0], d[1], out + 2 * start, tile);
        else
            reduceIntTileTo16(x[0], x[1], d[0], d[1], out + 2 * start, count);
    }
}

int16_t Dither::toInt16(float sample) noexcept
{
    // floor(v + 0.5) limited to the 16-bit range, without a library call:
    // limiting first to whole bounds and then truncating (one step down for
    // negative fractions) gives the same value and vectorises.
    double v = (double) sample * 32768.0 + 0.5;
    v = v == v ? v : 0.0;
    v = v < -32768.0 ? -32768.0 : v;
    v = v > 32767.0 ? 32767.0 : v;
    const auto t = (int32_t) v;
    return (int16_t) (t - ((double) t > v ? 1 : 0));
}

void Dither::toInt16LE(const juce::AudioBuffer<float>& buffer, int start, int numSamples, void* dest) noexcept
{
    if (buffer.getNumChannels() < 1)
        return;
    const float* left = buffer.getReadPointer(0, start);
    const float* right = buffer.getNumChannels() > 1 ? buffer.getReadPointer(1, start) : left;
    auto* out = static_cast<int16_t*>(dest);
    for (int i = 0; i < numSamples; ++i)
    {
        out[2 * i] = (int16_t) juce::ByteOrder::swapIfBigEndian((uint16_t) toInt16(left[i]));
        out[2 * i + 1] = (int16_t) juce::ByteOrder::swapIfBigEndian((uint16_t) toInt16(right[i]));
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
