#include "TruePeakMeter.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
constexpr int history = TruePeakMeter::taps - 1;

// The coefficients of the three points between two samples: tap j of point
// p (1..3) is h(4j + p) of a 97-tap low-pass at the original Nyquist
// frequency (sinc under a Kaiser window, beta 4), each point's taps scaled
// to a gain of exactly 1 at 0 Hz. Every point is flat within 0.1 dB up to
// 19 kHz and 0.5 dB at 20 kHz: a shorter filter reads the inter-sample peaks
// of bright material a decibel or more low.
struct Coefficients
{
    float c[3][TruePeakMeter::taps];

    Coefficients()
    {
        constexpr double pi = 3.14159265358979323846;
        constexpr int length = 4 * TruePeakMeter::taps + 1;
        constexpr double beta = 4.0;
        auto bessel0 = [](double x) {
            double sum = 1.0, term = 1.0;
            for (int k = 1; k < 40; ++k)
            {
                term *= (x / (2.0 * k)) * (x / (2.0 * k));
                sum += term;
            }
            return sum;
        };
        auto h = [&](int k) {
            const double t = (k - (length - 1) / 2) / 4.0;
            const double sinc = t == 0.0 ? 1.0 : std::sin(pi * t) / (pi * t);
            const double r = 2.0 * k / (length - 1) - 1.0;
            return sinc * bessel0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / bessel0(beta);
        };
        for (int p = 1; p <= 3; ++p)
        {
            double taps[TruePeakMeter::taps], sum = 0.0;
            for (int j = 0; j < TruePeakMeter::taps; ++j)
                sum += taps[j] = h(4 * j + p);
            for (int j = 0; j < TruePeakMeter::taps; ++j)
                c[p - 1][j] = (float) (taps[j] / sum);
        }
    }
};

const Coefficients& coefficients()
{
    static const Coefficients c;
    return c;
}

// The largest magnitude of the three interpolated points after each of the n
// samples x[history .. history + n - 1], x[0 .. history - 1] being the
// samples before them.
float interpolatedMax(const float* x, int n)
{
    const auto& c = coefficients().c;
    int i = 0;
    float m = 0.0f;
#if defined(__SSE2__)
    __m128 k[3][TruePeakMeter::taps];
    for (int p = 0; p < 3; ++p)
        for (int j = 0; j < TruePeakMeter::taps; ++j)
            k[p][j] = _mm_set1_ps(c[p][j]);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    __m128 top = _mm_setzero_ps();
    for (; i + 4 <= n; i += 4)
    {
        __m128 a0 = _mm_setzero_ps(), a1 = _mm_setzero_ps(), a2 = _mm_setzero_ps();
        for (int j = 0; j < TruePeakMeter::taps; ++j)
        {
            const __m128 v = _mm_loadu_ps(x + i + history - j);
            a0 = _mm_add_ps(a0, _mm_mul_ps(k[0][j], v));
            a1 = _mm_add_ps(a1, _mm_mul_ps(k[1][j], v));
            a2 = _mm_add_ps(a2, _mm_mul_ps(k[2][j], v));
        }
        top = _mm_max_ps(top, _mm_and_ps(a0, magnitude));
        top = _mm_max_ps(top, _mm_and_ps(a1, magnitude));
        top = _mm_max_ps(top, _mm_and_ps(a2, magnitude));
    }
    float lanes[4];
    _mm_storeu_ps(lanes, top);
    m = std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
#endif
    for (; i < n; ++i)
        for (int p = 0; p < 3; ++p)
        {
            float a = 0.0f;
            for (int j = 0; j < TruePeakMeter::taps; ++j)
                a += c[p][j] * x[i + history - j];
            m = std::max(m, std::fabs(a));
        }
    return m;
}
} // namespace

TruePeakMeter::TruePeakMeter()
{
    for (auto& b : buffer)
        b.assign((size_t) (history + blockFrames), 0.0f);
}

void TruePeakMeter::add(const short* interleaved, int frames)
{
    take(interleaved, frames, true);
}

void TruePeakMeter::lead(const short* interleaved, int frames)
{
    // Only the last samples before the first measured one reach its points.
    if (frames > history)
    {
        interleaved += 2 * (frames - history);
        frames = history;
    }
    take(interleaved, frames, false);
}

void TruePeakMeter::finish()
{
    const short silence[2 * taps] = {};
    add(silence, taps);
}

void TruePeakMeter::take(const short* interleaved, int frames, bool measure)
{
    while (frames > 0)
    {
        const int n = frames < blockFrames ? frames : blockFrames;
        for (int c = 0; c < 2; ++c)
        {
            float* b = buffer[c].data();
            float* out = b + history;
            for (int i = 0; i < n; ++i)
                out[i] = interleaved[2 * i + c] * (1.0f / 32768.0f);
            if (measure)
                maxAbs = std::max(maxAbs, interpolatedMax(b, n));
            std::copy(b + n, b + n + history, b);
        }
        interleaved += 2 * n;
        frames -= n;
    }
}
