// Sources converted to 44.1 kHz 16 bits: files at other rates and in floating
// point, written here by the framework's writers, read back through the
// converting reader (the real libsoxr) and measured: level and frequency of
// sines, what is left of a tone above the new band, the length, the bytes
// whatever the way of reading, overs and samples that are not numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>

#include "model/ConvertingSourceReader.h"
#include "model/SourceFormat.h"
#include "model/SourceReader.h"
#include "support/TestEnvironment.h"
#include "support/ToneFiles.h"

namespace
{
using ToneFiles::Signal;
using ToneFiles::sine;

struct Spec
{
    const char* name;
    int rate;
    int bits = 24;
    int channels = 2;
    bool floatingPoint = false;
    juce::int64 samples = 0;
};

juce::File writeSource(const juce::File& folder, const Spec& spec, const Signal& signal)
{
    ToneFiles::Spec s;
    s.sampleRate = spec.rate;
    s.bits = spec.bits;
    s.channels = spec.channels;
    s.floatingPoint = spec.floatingPoint;
    s.samples = spec.samples;
    return ToneFiles::writeSignal(folder.getChildFile(spec.name), s, signal);
}

std::unique_ptr<juce::AudioFormatReader> openConverted(const juce::File& file,
                                                       ConvertingSourceReader::Options options = {})
{
    juce::String error;
    auto reader = SourceReader::openForDisc(file, error, options);
    EXPECT_NE(reader, nullptr) << error;
    if (reader != nullptr)
        EXPECT_NE(dynamic_cast<ConvertingSourceReader*>(reader.get()), nullptr);
    return reader;
}

// Every sample of both channels as 16-bit values, read in `chunk` frames.
std::vector<std::vector<int>> readAll(juce::AudioFormatReader& reader, int chunk = 44100)
{
    std::vector<std::vector<int>> out(2, std::vector<int>((size_t) reader.lengthInSamples));
    std::vector<int> l((size_t) chunk), r((size_t) chunk);
    for (juce::int64 at = 0; at < reader.lengthInSamples; at += chunk)
    {
        const int n = (int) std::min<juce::int64>(chunk, reader.lengthInSamples - at);
        int* chans[2] = { l.data(), r.data() };
        EXPECT_TRUE(reader.read(chans, 2, at, n, true));
        for (int i = 0; i < n; ++i)
        {
            EXPECT_EQ(l[(size_t) i] & 0xFFFF, 0);
            out[0][(size_t) (at + i)] = l[(size_t) i] >> 16;
            out[1][(size_t) (at + i)] = r[(size_t) i] >> 16;
        }
    }
    return out;
}

// The sine of `frequency` (Hz at 44.1 kHz) that fits samples [first, first +
// count) best: amplitude (full scale 1) and phase at sample 0.
struct Fit
{
    double amplitude = 0, phase = 0, residual = 0;
};

Fit fitSine(const std::vector<int>& s, juce::int64 first, juce::int64 count, double frequency)
{
    double sc = 0, cc = 0, ss = 0, ys = 0, yc = 0;
    const double w = 2.0 * juce::MathConstants<double>::pi * frequency / 44100.0;
    for (juce::int64 i = first; i < first + count; ++i)
    {
        const double y = s[(size_t) i] / 32768.0, si = std::sin(w * (double) i), co = std::cos(w * (double) i);
        ss += si * si;
        cc += co * co;
        sc += si * co;
        ys += y * si;
        yc += y * co;
    }
    // Least squares of y = a sin + b cos.
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    Fit f;
    f.amplitude = std::hypot(a, b);
    f.phase = std::atan2(b, a);
    double e = 0;
    for (juce::int64 i = first; i < first + count; ++i)
    {
        const double d = s[(size_t) i] / 32768.0 - (a * std::sin(w * (double) i) + b * std::cos(w * (double) i));
        e += d * d;
    }
    f.residual = std::sqrt(e / (double) count);
    return f;
}

double dB(double ratio)
{
    return 20.0 * std::log10(ratio);
}

// The spectrum (dB full scale, Hann window) of 2^k samples from `first`.
std::vector<double> spectrum(const std::vector<int>& s, juce::int64 first, int size)
{
    std::vector<std::complex<double>> x((size_t) size);
    double windowSum = 0;
    for (int i = 0; i < size; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos(2.0 * juce::MathConstants<double>::pi * i / size);
        windowSum += w;
        x[(size_t) i] = w * s[(size_t) (first + i)] / 32768.0;
    }
    // Radix 2, in place.
    for (int i = 1, j = 0; i < size; ++i)
    {
        int bit = size >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[(size_t) i], x[(size_t) j]);
    }
    for (int len = 2; len <= size; len <<= 1)
    {
        const auto step = std::polar(1.0, -2.0 * juce::MathConstants<double>::pi / len);
        for (int i = 0; i < size; i += len)
        {
            std::complex<double> w(1.0);
            for (int k = 0; k < len / 2; ++k, w *= step)
            {
                const auto u = x[(size_t) (i + k)], v = x[(size_t) (i + k + len / 2)] * w;
                x[(size_t) (i + k)] = u + v;
                x[(size_t) (i + k + len / 2)] = u - v;
            }
        }
    }
    std::vector<double> db((size_t) size / 2);
    for (int k = 0; k < size / 2; ++k)
        db[(size_t) k] = dB(std::max(1e-20, 2.0 * std::abs(x[(size_t) k]) / windowSum));
    return db;
}

struct ConvertingSourceReaderTest : ::testing::Test
{
    juce::File folder = TestEnvironment::freshFolder("converting-reader");
};
}

TEST_F(ConvertingSourceReaderTest, SinesInThePassbandKeepTheirLevel)
{
    // Sines one after another, half a second each, at -6 dBFS.
    const double frequencies[] = { 20, 100, 1000, 5000, 10000, 15000, 18000, 20000 };
    constexpr int count = (int) (sizeof(frequencies) / sizeof(frequencies[0]));
    for (const int rate : { 48000, 96000, 192000 })
    {
        SCOPED_TRACE(rate);
        const juce::int64 each = rate / 2;
        const Spec spec { "passband.wav", rate, 24, 2, false, each * count };
        const auto file = writeSource(folder, spec, [&](juce::int64 i, int) {
            const auto f = frequencies[i / each];
            return 0.5 * std::sin(2.0 * juce::MathConstants<double>::pi * f * (double) i / rate);
        });
        auto reader = openConverted(file);
        ASSERT_NE(reader, nullptr);
        const auto out = readAll(*reader);
        for (int k = 0; k < count; ++k)
        {
            SCOPED_TRACE(frequencies[k]);
            // The middle 0.4 s of each half second, clear of the changes.
            const juce::int64 first = k * 22050 + 2205;
            const auto fit = fitSine(out[0], first, 17640, frequencies[k]);
            EXPECT_NEAR(dB(fit.amplitude / 0.5), 0.0, 0.1);
            EXPECT_NEAR(dB(fitSine(out[1], first, 17640, frequencies[k]).amplitude / 0.5), 0.0, 0.1);
        }
    }
}

TEST_F(ConvertingSourceReaderTest, ATone30kHzLeavesNothingAbove110dB)
{
    const Spec spec { "stopband.wav", 96000, 24, 2, false, 96000 * 3 };
    const auto file = writeSource(folder, spec, sine(30000.0, std::pow(10.0, -1.0 / 20.0), 96000));
    auto reader = openConverted(file);
    ASSERT_NE(reader, nullptr);
    const auto out = readAll(*reader);
    // 65536 samples from the middle: the dither's noise lies some 135 dB down
    // in each band; the 30 kHz tone would alias to 14.1 kHz.
    for (int c = 0; c < 2; ++c)
    {
        const auto db = spectrum(out[(size_t) c], 30000, 65536);
        const auto loudest = std::max_element(db.begin(), db.end());
        EXPECT_LT(*loudest, -110.0) << "at " << (loudest - db.begin()) * 44100.0 / 65536 << " Hz";
    }
}

TEST_F(ConvertingSourceReaderTest, A1kHzSineKeepsFrequencyLevelAndTimeAndTheLengthFollowsTheRule)
{
    for (const int rate : { 48000, 88200, 96000, 176400, 192000 })
    {
        SCOPED_TRACE(rate);
        // Longer than two segments, and no whole number of the rates' period.
        const juce::int64 n = (juce::int64) rate * 27 + 7;
        const auto file = writeSource(folder, { "k.wav", rate, 24, 2, false, n }, sine(1000.0, 0.5, rate));
        auto reader = openConverted(file);
        ASSERT_NE(reader, nullptr);
        const juce::int64 expected = (juce::int64) std::floor((double) n * 44100.0 / rate + 0.5);
        EXPECT_EQ(reader->lengthInSamples, expected);
        EXPECT_EQ(reader->lengthInSamples, SourceFormat::convertedLength(n, rate));
        const auto out = readAll(*reader);

        // One fit over the whole file, the two segment seams included: the
        // level, the phase at sample 0 (no delay) and nothing but dither left.
        const auto whole = fitSine(out[0], 100, expected - 200, 1000.0);
        EXPECT_NEAR(dB(whole.amplitude / 0.5), 0.0, 0.01);
        EXPECT_NEAR(whole.phase, 0.0, 1e-4);
        EXPECT_LT(whole.residual, 2.0 / 32768.0);

        // The frequency: the phase a second apart, at the start and the end.
        const auto early = fitSine(out[1], 1000, 44100, 1000.0);
        const auto late = fitSine(out[1], expected - 45100, 44100, 1000.0);
        EXPECT_NEAR(early.phase, late.phase, 1e-4);
        EXPECT_NEAR(dB(early.amplitude / 0.5), 0.0, 0.01);
        // The last samples hold the tone too: nothing cut or padded.
        EXPECT_NEAR(dB(fitSine(out[0], expected - 441, 441, 1000.0).amplitude / 0.5), 0.0, 0.05);
    }
}

TEST_F(ConvertingSourceReaderTest, EveryWayOfReadingGivesTheSameBytes)
{
    // Noise, so that every sample is dithered.
    juce::Random random(5);
    std::vector<float> noise(48000 * 30);
    for (auto& v : noise)
        v = random.nextFloat() - 0.5f;
    const auto file = writeSource(folder, { "noise.wav", 48000, 24, 2, false, (juce::int64) noise.size() },
                                  [&](juce::int64 i, int c) { return (double) noise[(size_t) ((i * 7 + c) % (juce::int64) noise.size())]; });

    ConvertingSourceReader::Options one, many, streaming;
    one.workers = 1;
    many.workers = 3;
    streaming.mode = ConvertingSourceReader::Mode::streaming;
    auto reference = openConverted(file, one);
    ASSERT_NE(reference, nullptr);
    const auto expected = readAll(*reference, 65536);

    {
        SCOPED_TRACE("three workers, odd chunks");
        auto reader = openConverted(file, many);
        EXPECT_EQ(readAll(*reader, 4097), expected);
    }
    {
        SCOPED_TRACE("streaming, front to back");
        auto reader = openConverted(file, streaming);
        EXPECT_EQ(readAll(*reader, 512), expected);
    }
    {
        SCOPED_TRACE("exact reads anywhere, backwards too");
        auto reader = openConverted(file, many);
        const auto segment = dynamic_cast<ConvertingSourceReader&>(*reader).segmentFrames();
        const juce::int64 starts[] = { 2 * segment - 10, 5, segment + 12345, 0, reader->lengthInSamples - 300 };
        for (const auto start : starts)
        {
            std::vector<int> l(3000), r(3000);
            int* chans[2] = { l.data(), r.data() };
            ASSERT_TRUE(reader->read(chans, 2, start, 3000, true));
            for (int i = 0; i < 3000 && start + i < reader->lengthInSamples; ++i)
            {
                ASSERT_EQ(l[(size_t) i] >> 16, expected[0][(size_t) (start + i)]) << start + i;
                ASSERT_EQ(r[(size_t) i] >> 16, expected[1][(size_t) (start + i)]) << start + i;
            }
        }
    }
    {
        SCOPED_TRACE("streaming after a jump");
        auto reader = openConverted(file, streaming);
        const auto segment = dynamic_cast<ConvertingSourceReader&>(*reader).segmentFrames();
        const juce::int64 start = segment / 2 + 77;
        const int count = (int) (segment + 5000);
        std::vector<int> l((size_t) count), r((size_t) count);
        int* chans[2] = { l.data(), r.data() };
        ASSERT_TRUE(reader->read(chans, 2, start, count, true));
        for (int i = 0; i < count; ++i)
        {
            // At most the lowest bit in the rest of that segment, the same from the next one on.
            const int tolerance = start + i < segment ? 1 : 0;
            ASSERT_LE(std::abs((l[(size_t) i] >> 16) - expected[0][(size_t) (start + i)]), tolerance) << start + i;
            ASSERT_LE(std::abs((r[(size_t) i] >> 16) - expected[1][(size_t) (start + i)]), tolerance) << start + i;
        }
    }
}

TEST_F(ConvertingSourceReaderTest, SourcesOfEveryKindAndRate)
{
    // AIFF and FLAC, mono, 8 to 32 bits, floating point at 44.1 kHz, the
    // lowest and highest rates: each gives its length and carries the tone.
    const Spec specs[] = {
        { "a.aiff", 96000, 24, 2 },       { "b.flac", 88200, 24, 2 },  { "c.flac", 48000, 16, 1 },
        { "d.wav", 32000, 8, 1 },         { "e.wav", 22050, 16, 2 },   { "f.wav", 8000, 16, 1 },
        { "g.wav", 384000, 24, 2 },       { "h.wav", 44100, 32, 2, true }, { "i.wav", 44056, 24, 2 },
        { "j.aiff", 176400, 16, 1 },
    };
    for (auto spec : specs)
    {
        SCOPED_TRACE(spec.name);
        spec.samples = spec.rate * 2 + 3;
        const auto file = writeSource(folder, spec, sine(1000.0, 0.5, spec.rate));
        juce::String error;
        auto opened = SourceReader::open(file, error);
        ASSERT_NE(opened, nullptr) << error;
        const auto format = SourceFormat::of(*opened);
        EXPECT_TRUE(format.needsConversion());
        EXPECT_EQ(format.discSamples(), SourceFormat::convertedLength(spec.samples, spec.rate));
        auto reader = openConverted(file);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->lengthInSamples, format.discSamples());
        EXPECT_EQ(reader->sampleRate, 44100.0);
        EXPECT_EQ((int) reader->numChannels, 2);
        EXPECT_EQ((int) reader->bitsPerSample, 16);
        const auto out = readAll(*reader);
        // 8-bit sources carry their own noise.
        const double tolerance = spec.bits == 8 ? 0.1 : 0.01;
        for (int c = 0; c < 2; ++c)
            EXPECT_NEAR(dB(fitSine(out[(size_t) c], 200, 44100, 1000.0).amplitude / 0.5), 0.0, tolerance);
    }
}

TEST_F(ConvertingSourceReaderTest, FilesOfAnOutsideWriterConvert)
{
    // Kinds the framework's writers do not make, written by sox: 32-bit
    // integer WAV, floating-point AIFF-C, FLAC at 192 kHz; a 1 kHz sine at
    // -6 dBFS, two seconds each.
    struct Case
    {
        const char* name;
        int rate, bits, channels;
        const char* encoding;
        const char* type;
    };
    const Case cases[] = {
        { "int32.wav", 96000, 32, 2, "signed-integer", "wav" },
        { "float.aifc", 48000, 32, 2, "floating-point", "aifc" },
        { "hd.flac", 192000, 24, 1, "signed-integer", "flac" },
        { "cd.aiff", 176400, 16, 2, "signed-integer", "aiff" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto file = folder.getChildFile(c.name);
        juce::ChildProcess sox;
        ASSERT_TRUE(sox.start(juce::StringArray { "sox", "-D", "-n", "-r", juce::String(c.rate), "-b", juce::String(c.bits),
                                                  "-e", c.encoding, "-c", juce::String(c.channels), "-t", c.type,
                                                  file.getFullPathName(), "synth", "2", "sine", "1000", "gain", "-6" }));
        sox.waitForProcessToFinish(60000);
        ASSERT_EQ(sox.getExitCode(), 0u);

        juce::String error;
        auto opened = SourceReader::open(file, error);
        ASSERT_NE(opened, nullptr) << error;
        const auto format = SourceFormat::of(*opened);
        EXPECT_EQ(format.sampleRate, c.rate);
        EXPECT_EQ(format.bits, c.bits);
        EXPECT_EQ(format.floatingPoint, juce::String(c.encoding) == "floating-point");
        EXPECT_EQ(format.samples, (juce::int64) c.rate * 2);
        auto reader = openConverted(file);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->lengthInSamples, 88200);
        const auto out = readAll(*reader);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR(dB(fitSine(out[(size_t) ch], 2205, 44100, 1000.0).amplitude), -6.0, 0.01);
    }
}

TEST_F(ConvertingSourceReaderTest, FloatingPointOversAreClippedAndNaNIsSilence)
{
    // 48 kHz float: a sine 6 dB over full scale for the first second, then
    // quiet, with NaN and infinities scattered in the quiet part.
    const int rate = 48000;
    const juce::int64 n = rate * 3;
    const juce::int64 bad[] = { 70000, 70001, 90000, 120000 };
    const auto signal = [&](juce::int64 i, int c) {
        for (const auto b : bad)
            if (i == b)
                return c == 0 ? std::numeric_limits<double>::quiet_NaN()
                              : (b == 90000 ? -std::numeric_limits<double>::infinity() : 0.01);
        if (i == 100000)
            return c == 0 ? std::numeric_limits<double>::infinity() : 0.01;
        return i < rate ? 2.0 * std::sin(2.0 * juce::MathConstants<double>::pi * 100.0 * (double) i / rate) : 0.01;
    };
    const auto file = writeSource(folder, { "overs.wav", rate, 32, 2, true, n }, signal);
    auto reader = openConverted(file);
    ASSERT_NE(reader, nullptr);
    auto& converting = dynamic_cast<ConvertingSourceReader&>(*reader);
    const auto out = readAll(*reader);

    // Clipped at the rails, never wrapped to the other side.
    juce::int64 atRails = 0;
    for (juce::int64 i = 0; i < 44100; ++i)
    {
        const double want = 2.0 * std::sin(2.0 * juce::MathConstants<double>::pi * 100.0 * (double) i / 44100.0);
        for (int c = 0; c < 2; ++c)
        {
            const int v = out[(size_t) c][(size_t) i];
            if (want > 1.1)
                ASSERT_EQ(v, 32767) << i;
            if (want < -1.1)
                ASSERT_EQ(v, -32768) << i;
            atRails += v == 32767 || v == -32768;
        }
    }
    EXPECT_GT(converting.clippedSamples(), 40000);
    EXPECT_GE(converting.clippedSamples(), atRails - 200);
    // Six NaN or infinite samples (five on the left, one on the right), each
    // taken as silence: the quiet part stays as it was but for a short dip
    // at each (a NaN in the filter would wipe out far more).
    EXPECT_EQ(converting.nonFiniteSamples(), 6);
    int away = 0;
    for (juce::int64 i = 44100 + 2000; i < reader->lengthInSamples; ++i)
        for (int c = 0; c < 2; ++c)
        {
            ASSERT_LT(std::abs(out[(size_t) c][(size_t) i] - 328), 700) << i;
            away += std::abs(out[(size_t) c][(size_t) i] - 328) > 20;
        }
    EXPECT_LT(away, 600);
    EXPECT_FALSE(converting.readFailed());

    // Reading part of the file counts only that part.
    auto again = openConverted(file);
    std::vector<int> l(1000), r(1000);
    int* chans[2] = { l.data(), r.data() };
    // Up to the frame that source sample 70000 falls on; 70001 falls on the next.
    ASSERT_TRUE(again->read(chans, 2, (juce::int64) 70000 * 44100 / rate - 500, 501, true));
    auto& part = dynamic_cast<ConvertingSourceReader&>(*again);
    EXPECT_EQ(part.nonFiniteSamples(), 1);
    EXPECT_EQ(part.clippedSamples(), 0);
}

TEST_F(ConvertingSourceReaderTest, PeaksTheConversionMakesAreClippedNotWrapped)
{
    // A full-scale 1 kHz square wave in 24-bit integers at 96 kHz: within
    // range in the file, but the band limit rings some 9 % beyond each edge.
    const int rate = 96000;
    const auto square = [](juce::int64 i) { return (i / 48) % 2 == 0 ? 1.0 : -1.0; };
    const auto file = writeSource(folder, { "square.wav", rate, 24, 2, false, rate * 2 },
                                  [&](juce::int64 i, int) { return square(i) * (1.0 - std::ldexp(1.0, -23)); });
    auto reader = openConverted(file);
    ASSERT_NE(reader, nullptr);
    const auto out = readAll(*reader);
    juce::int64 atRails = 0;
    for (juce::int64 i = 100; i < reader->lengthInSamples - 100; ++i)
    {
        // Away from the edges every sample keeps the sign of its half-period.
        const double t = (double) i * rate / 44100.0;
        const double edge = std::fmod(t, 48.0);
        if (edge < 5.0 || edge > 43.0)
            continue;
        const double sign = square((juce::int64) t);
        for (int c = 0; c < 2; ++c)
        {
            const int v = out[(size_t) c][(size_t) i];
            ASSERT_GT(v * sign, 28000.0) << i;
            atRails += v == 32767 || v == -32768;
        }
    }
    EXPECT_GT(atRails, 1000);
    EXPECT_GE(dynamic_cast<ConvertingSourceReader&>(*reader).clippedSamples(), atRails);
    EXPECT_EQ(dynamic_cast<ConvertingSourceReader&>(*reader).nonFiniteSamples(), 0);
}

TEST_F(ConvertingSourceReaderTest, FloatOnTheGridAt44100PassesUnchanged)
{
    // 44.1 kHz float holding 16-bit values exactly: the samples come out as
    // they are, as from a 16-bit source; NaN as 0.
    const auto value = [](juce::int64 i, int c) { return (double) (((i * 7919 + c * 12345) % 65536) - 32768) / 32768.0; };
    const juce::int64 n = 70000;
    const auto file = writeSource(folder, { "grid.wav", 44100, 32, 2, true, n }, [&](juce::int64 i, int c) {
        return i == 50000 && c == 1 ? std::numeric_limits<double>::quiet_NaN() : value(i, c);
    });
    auto reader = openConverted(file);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->lengthInSamples, n);
    const auto out = readAll(*reader, 1000);
    for (juce::int64 i = 0; i < n; ++i)
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ(out[(size_t) c][(size_t) i], i == 50000 && c == 1 ? 0 : (int) std::lround(value(i, c) * 32768.0)) << i;
    EXPECT_EQ(dynamic_cast<ConvertingSourceReader&>(*reader).nonFiniteSamples(), 1);
}

TEST_F(ConvertingSourceReaderTest, SilenceStaysDigitalSilenceAndMonoFillsBothSides)
{
    // A 48 kHz mono file: a second of silence, then a tone.
    const int rate = 48000;
    const auto file = writeSource(folder, { "mono.wav", rate, 24, 1, false, rate * 2 }, [&](juce::int64 i, int) {
        return i < rate ? 0.0 : 0.25 * std::sin(2.0 * juce::MathConstants<double>::pi * 440.0 * (double) i / rate);
    });
    auto reader = openConverted(file);
    ASSERT_NE(reader, nullptr);
    const auto out = readAll(*reader);
    for (juce::int64 i = 0; i < 40000; ++i)
        ASSERT_TRUE(out[0][(size_t) i] == 0 && out[1][(size_t) i] == 0) << i;
    for (int c = 0; c < 2; ++c)
        EXPECT_NEAR(dB(fitSine(out[(size_t) c], 50000, 30000, 440.0).amplitude / 0.25), 0.0, 0.01);
    // Each side has its own dither.
    EXPECT_NE(out[0], out[1]);
}

TEST_F(ConvertingSourceReaderTest, DamagedFlacIsReportedNotSilenced)
{
    const juce::int64 n = 88200 * 3;
    const auto file = writeSource(folder, { "damaged.flac", 88200, 24, 2, false, n }, sine(1000.0, 0.5, 88200));
    // Spoil some bytes in the middle of the frames.
    juce::MemoryBlock bytes;
    ASSERT_TRUE(file.loadFileAsData(bytes));
    for (size_t i = bytes.getSize() / 2; i < bytes.getSize() / 2 + 64; ++i)
        bytes[i] = (char) ~bytes[i];
    ASSERT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));

    for (const auto mode : { ConvertingSourceReader::Mode::exact, ConvertingSourceReader::Mode::streaming })
    {
        ConvertingSourceReader::Options options;
        options.mode = mode;
        auto reader = openConverted(file, options);
        ASSERT_NE(reader, nullptr);
        readAll(*reader);
        EXPECT_TRUE(SourceIntegrity::failureOf(reader.get()).isNotEmpty());
    }
}

TEST_F(ConvertingSourceReaderTest, FormatsAreDescribedAndJudged)
{
    struct Case
    {
        double rate;
        int bits;
        bool floats;
        int channels;
        const char* text;
        SourceFormat::Refusal refusal;
        bool converted;
    };
    using R = SourceFormat::Refusal;
    const Case cases[] = {
        { 44100, 16, false, 2, "44.1 kHz, 16-bit, stereo", R::none, false },
        { 44100, 24, false, 1, "44.1 kHz, 24-bit, mono", R::none, false },
        { 44100, 32, true, 2, "44.1 kHz, 32-bit floating point, stereo", R::none, true },
        { 96000, 24, false, 2, "96 kHz, 24-bit, stereo", R::none, true },
        { 88200, 24, false, 2, "88.2 kHz, 24-bit, stereo", R::none, true },
        { 22050, 8, false, 1, "22.05 kHz, 8-bit, mono", R::none, true },
        { 8000, 16, false, 1, "8 kHz, 16-bit, mono", R::none, true },
        { 384000, 32, false, 2, "384 kHz, 32-bit, stereo", R::none, true },
        { 7999, 16, false, 2, "7.999 kHz, 16-bit, stereo", R::rate, false },
        { 384001, 16, false, 2, "384.001 kHz, 16-bit, stereo", R::rate, false },
        { 44100.5, 16, false, 2, "44.1 kHz, 16-bit, stereo", R::rate, false },
        { 48000, 16, false, 6, "48 kHz, 16-bit, 6 channels", R::channels, false },
        { 48000, 16, false, 0, "48 kHz, 16-bit, 0 channels", R::channels, false },
        { 48000, 64, true, 2, "48 kHz, 64-bit floating point, stereo", R::sampleType, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        SourceFormat f;
        f.sampleRate = c.rate;
        f.bits = c.bits;
        f.floatingPoint = c.floats;
        f.channels = c.channels;
        f.samples = 1000;
        if (c.rate == std::floor(c.rate))
            EXPECT_EQ(f.describe(), c.text);
        EXPECT_EQ(f.refusal(), c.refusal);
        EXPECT_EQ(f.needsConversion(), c.converted);
    }
    // Halves round up, as the resampler's own length does.
    EXPECT_EQ(SourceFormat::convertedLength(7, 88200), 4);
    EXPECT_EQ(SourceFormat::convertedLength(1, 96000), 0);
    EXPECT_EQ(SourceFormat::convertedLength(100, 352800), 13);
    EXPECT_EQ(SourceFormat::convertedLength(12345, 8000), 68052);
}
