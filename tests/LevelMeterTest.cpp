#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>

#include <ebur128.h>

#include "app/RunKey.h"
#include "editor/CustomGridModel.h"
#include "model/CDItem.h"
#include "model/DDPWriter.h"
#include "report/LevelMeter.h"
#include "report/TruePeakMeter.h"
#include "support/ProjectRows.h"
#include "support/RecordingPrompter.h"
#include "support/TestEnvironment.h"

// The levels are checked against signals whose values are published: the
// test signals of EBU Tech 3341 (loudness and true peak) and EBU Tech 3342
// (loudness range), generated here at 44.1 kHz into real image files, and a
// music-like signal measured by ffmpeg's ebur128 filter as a second opinion.

namespace
{
constexpr double fs = 44100.0;
constexpr double pi = 3.14159265358979323846;
constexpr int spf = 588;

using Range = LevelMeter::TrackRange;

// One stereo sample frame, in full-scale units (1.0 is 32768).
struct Sample
{
    double left = 0.0, right = 0.0;
};
using Signal = std::function<Sample(juce::int64 n)>;

short quantise(double x)
{
    return (short) juce::jlimit(-32768.0, 32767.0, std::round(x * 32768.0));
}

double gainOf(double dbfs)
{
    return std::pow(10.0, dbfs / 20.0);
}

// Writes a raw image (16-bit stereo little-endian) track by track; every
// track is padded with silence to whole CD frames.
class ImageWriter
{
public:
    explicit ImageWriter(const juce::File& f) : file(f)
    {
        file.deleteFile();
        out = std::make_unique<juce::FileOutputStream>(file);
        EXPECT_TRUE(out->openedOk());
    }

    void bytes(const void* data, size_t size) { out->write(data, size); }

    // Frames of raw 16-bit samples, interleaved.
    void samples(const std::vector<short>& s)
    {
        for (auto v : s)
            out->writeShort(v);
    }

    Range track(int number, juce::int64 count, const Signal& signal)
    {
        const juce::int64 start = out->getPosition();
        for (juce::int64 n = 0; n < count; ++n)
        {
            const auto s = signal(n);
            out->writeShort(quantise(s.left));
            out->writeShort(quantise(s.right));
        }
        const juce::int64 padded = (count + spf - 1) / spf * spf;
        for (juce::int64 n = count; n < padded; ++n)
            out->writeInt(0);
        return { number, file, start, padded / spf };
    }

    void close()
    {
        out->flush();
        out.reset();
    }

private:
    juce::File file;
    std::unique_ptr<juce::FileOutputStream> out;
};

// A 1 kHz sine, the same in both channels, through segments of stated peak
// level and duration (Tech 3341 and 3342 give their signals so).
struct Segment
{
    double seconds;
    double dbfs;
};

juce::int64 lengthOf(const std::vector<Segment>& segments)
{
    double s = 0;
    for (auto& g : segments)
        s += g.seconds;
    return (juce::int64) std::llround(s * fs);
}

Signal toneSegments(std::vector<Segment> segments, double frequency = 1000.0)
{
    return [segments, frequency](juce::int64 n) {
        double t = (double) n / fs, level = segments.back().dbfs;
        for (auto& g : segments)
        {
            if (t < g.seconds)
            {
                level = g.dbfs;
                break;
            }
            t -= g.seconds;
        }
        const double x = gainOf(level) * std::sin(2.0 * pi * frequency * (double) n / fs);
        return Sample { x, x };
    };
}

// A sine at fs/divisor, amplitude in full scale, starting at `phaseDegrees`,
// faded in and out over 10 ms so no onset rings above the steady peak.
Signal truePeakSine(int divisor, double amplitude, double phaseDegrees, juce::int64 count)
{
    return [=](juce::int64 n) {
        const double fade = 441.0;
        const double edge = std::min({ 1.0, (double) n / fade, (double) (count - 1 - n) / fade });
        const double envelope = 0.5 - 0.5 * std::cos(pi * edge);
        const double x = amplitude * envelope * std::sin(2.0 * pi * (double) n / divisor + phaseDegrees * pi / 180.0);
        return Sample { x, x };
    };
}

LevelMeter::Result measure(const std::vector<Range>& ranges, int workers = 0)
{
    LevelMeter::Options options;
    options.workers = workers;
    return LevelMeter::measure(ranges, options);
}

// The summary ffmpeg's ebur128 filter prints for a raw image: integrated
// loudness, loudness range and true peak.
struct FfmpegLevels
{
    bool ok = false;
    double integrated = 0, range = 0, truePeak = 0;
    juce::String output;
};

FfmpegLevels ffmpegLevels(const juce::File& image)
{
    FfmpegLevels r;
    juce::ChildProcess p;
    if (! p.start(juce::StringArray { "ffmpeg", "-nostats", "-hide_banner", "-f", "s16le", "-ar", "44100", "-ac", "2",
                                      "-i", image.getFullPathName(), "-af", "ebur128=peak=true:framelog=verbose",
                                      "-f", "null", "-" },
                  juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return r;
    r.output = p.readAllProcessOutput();
    p.waitForProcessToFinish(60000);
    const auto summary = r.output.fromLastOccurrenceOf("Summary:", false, false);
    auto valueAfter = [&](const juce::String& key) {
        return summary.fromFirstOccurrenceOf(key, false, false).trim().upToFirstOccurrenceOf(" ", false, false);
    };
    const auto i = valueAfter("I:"), lra = valueAfter("LRA:"), peak = valueAfter("Peak:");
    r.ok = p.getExitCode() == 0 && i.isNotEmpty() && lra.isNotEmpty() && peak.isNotEmpty();
    r.integrated = i.getDoubleValue();
    r.range = lra.getDoubleValue();
    r.truePeak = peak.getDoubleValue();
    return r;
}

struct LevelMeterTest : ::testing::Test
{
    juce::File folder = TestEnvironment::freshFolder("level-meter");
};
} // namespace

// Tech 3341, cases 1 to 5: 1 kHz stereo sines, each case one track of the
// same image. The stated integrated loudness, within 0.1 LU.
TEST_F(LevelMeterTest, Tech3341Cases1To5IntegratedLoudness)
{
    struct Case
    {
        const char* name;
        std::vector<Segment> segments;
        double loudness;
    };
    const std::vector<Case> cases = {
        { "case 1: -23 dBFS", { { 20, -23 } }, -23.0 },
        { "case 2: -33 dBFS", { { 20, -33 } }, -33.0 },
        { "case 3: -36, -23, -36 dBFS", { { 10, -36 }, { 60, -23 }, { 10, -36 } }, -23.0 },
        { "case 4: -72, -36, -23, -36, -72 dBFS",
          { { 10, -72 }, { 10, -36 }, { 60, -23 }, { 10, -36 }, { 10, -72 } }, -23.0 },
        { "case 5: -26, -20, -26 dBFS", { { 20, -26 }, { 20.1, -20 }, { 20, -26 } }, -23.0 },
    };
    ImageWriter image(folder.getChildFile("IMAGE.DAT"));
    std::vector<Range> ranges;
    for (const auto& c : cases)
        ranges.push_back(image.track((int) ranges.size() + 1, lengthOf(c.segments), toneSegments(c.segments)));
    image.close();

    std::atomic<double> progress { 0.0 };
    LevelMeter::Options options;
    options.progress = &progress;
    const auto result = LevelMeter::measure(ranges, options);
    ASSERT_TRUE(result.measured()) << result.errorText;
    EXPECT_EQ(progress.load(), 1.0);
    ASSERT_EQ(result.tracks.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        const auto& t = result.tracks[i];
        EXPECT_EQ(t.track, (int) i + 1);
        EXPECT_NEAR(t.integratedLoudness, cases[i].loudness, 0.1);
        EXPECT_EQ(t.sampleFrames, ranges[i].frames * spf);
        EXPECT_EQ(t.fullScaleSamples, 0);
        EXPECT_FALSE(t.isOver());
    }
    // The loudest sine of all peaks at -20 dBFS; a 1 kHz sine's true peak
    // equals its sample peak within a few hundredths.
    EXPECT_NEAR(result.disc.samplePeak, -20.0, 0.01);
    EXPECT_NEAR(result.disc.truePeak, -20.0, 0.05);
    EXPECT_EQ(result.disc.track, 0);

    // As many workers as tracks or only one: the same values to the last bit.
    const auto serial = measure(ranges, 1);
    ASSERT_TRUE(serial.measured());
    for (size_t i = 0; i < cases.size(); ++i)
    {
        EXPECT_EQ(serial.tracks[i].integratedLoudness, result.tracks[i].integratedLoudness);
        EXPECT_EQ(serial.tracks[i].loudnessRange, result.tracks[i].loudnessRange);
        EXPECT_EQ(serial.tracks[i].truePeak, result.tracks[i].truePeak);
    }
    EXPECT_EQ(serial.disc.integratedLoudness, result.disc.integratedLoudness);
    EXPECT_EQ(serial.disc.loudnessRange, result.disc.loudnessRange);
}

// Tech 3342, cases 1 to 4: the stated loudness range within its tolerance
// of 1 LU. Case 1 is measured again as two tracks of one level each: the
// disc's range is gated over both tracks' blocks, so it is the case's range
// though neither track has one.
TEST_F(LevelMeterTest, Tech3342Cases1To4LoudnessRange)
{
    struct Case
    {
        const char* name;
        std::vector<Segment> segments;
        double range;
    };
    const std::vector<Case> cases = {
        { "case 1: -20, -30 dBFS", { { 20, -20 }, { 20, -30 } }, 10.0 },
        { "case 2: -20, -15 dBFS", { { 20, -20 }, { 20, -15 } }, 5.0 },
        { "case 3: -40, -20 dBFS", { { 20, -40 }, { 20, -20 } }, 20.0 },
        { "case 4: -50, -35, -20, -35, -50 dBFS",
          { { 20, -50 }, { 20, -35 }, { 20, -20 }, { 20, -35 }, { 20, -50 } }, 15.0 },
    };
    ImageWriter image(folder.getChildFile("IMAGE.DAT"));
    std::vector<Range> ranges;
    for (const auto& c : cases)
        ranges.push_back(image.track((int) ranges.size() + 1, lengthOf(c.segments), toneSegments(c.segments)));
    image.close();

    const auto result = measure(ranges);
    ASSERT_TRUE(result.measured()) << result.errorText;
    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        EXPECT_NEAR(result.tracks[i].loudnessRange, cases[i].range, 1.0);
    }

    ImageWriter split(folder.getChildFile("SPLIT.DAT"));
    const std::vector<Range> halves = {
        split.track(1, 20 * 44100, toneSegments({ { 20, -20 } })),
        split.track(2, 20 * 44100, toneSegments({ { 20, -30 } })),
    };
    split.close();
    const auto two = measure(halves);
    ASSERT_TRUE(two.measured()) << two.errorText;
    EXPECT_NEAR(two.tracks[0].loudnessRange, 0.0, 0.1);
    EXPECT_NEAR(two.tracks[1].loudnessRange, 0.0, 0.1);
    EXPECT_NEAR(two.tracks[0].integratedLoudness, -20.0, 0.1);
    EXPECT_NEAR(two.tracks[1].integratedLoudness, -30.0, 0.1);
    EXPECT_NEAR(two.disc.loudnessRange, 10.0, 1.0);
    EXPECT_NEAR(two.disc.loudnessRange, result.tracks[0].loudnessRange, 0.2);
    EXPECT_NEAR(two.disc.integratedLoudness, result.tracks[0].integratedLoudness, 0.1);
    EXPECT_EQ(two.disc.sampleFrames, two.tracks[0].sampleFrames + two.tracks[1].sampleFrames);
}

// Tech 3341, cases 15 to 19: sines at fs/4, fs/6 and fs/8 whose phase puts
// the peak between samples. True peak within +0.2 / -0.4 dB of the stated
// value; the sample peak is what the samples hold.
TEST_F(LevelMeterTest, Tech3341Cases15To19TruePeak)
{
    struct Case
    {
        const char* name;
        int divisor;
        double amplitude, phase;
        double truePeak, samplePeak;
    };
    const auto db = [](double x) { return 20.0 * std::log10(x); };
    const std::vector<Case> cases = {
        { "case 15: fs/4, 0.5 FFS, 0 degrees", 4, 0.5, 0.0, -6.0, db(0.5) },
        { "case 16: fs/4, 0.5 FFS, 45 degrees", 4, 0.5, 45.0, -6.0, db(0.5 * std::sin(pi / 4)) },
        { "case 17: fs/6, 0.5 FFS, 60 degrees", 6, 0.5, 60.0, -6.0, db(0.5 * std::sin(pi / 3)) },
        { "case 18: fs/8, 0.5 FFS, 67.5 degrees", 8, 0.5, 67.5, -6.0, db(0.5 * std::sin(3 * pi / 8)) },
        { "case 19: fs/4, 1.41 FFS, 45 degrees", 4, 1.41, 45.0, 3.0, db(1.41 * std::sin(pi / 4)) },
    };
    const juce::int64 count = 3 * 44100;
    ImageWriter image(folder.getChildFile("IMAGE.DAT"));
    std::vector<Range> ranges;
    for (const auto& c : cases)
        ranges.push_back(image.track((int) ranges.size() + 1, count, truePeakSine(c.divisor, c.amplitude, c.phase, count)));
    image.close();

    const auto result = measure(ranges);
    ASSERT_TRUE(result.measured()) << result.errorText;
    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        const auto& t = result.tracks[i];
        EXPECT_LE(t.truePeak, cases[i].truePeak + 0.2);
        EXPECT_GE(t.truePeak, cases[i].truePeak - 0.4);
        EXPECT_NEAR(t.samplePeak, cases[i].samplePeak, 0.01);
        EXPECT_EQ(t.fullScaleSamples, 0);
        std::cout << cases[i].name << ": true peak " << t.truePeak << " dBTP, sample peak " << t.samplePeak << "\n";
    }
    // Case 19's samples stay below full scale, yet the wave between them
    // rises 3 dB above it: an inter-sample over that marks the track.
    EXPECT_LT(result.tracks[4].samplePeak, 0.0);
    EXPECT_TRUE(result.tracks[4].isOver());
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FALSE(result.tracks[i].isOver());
    EXPECT_NEAR(result.disc.truePeak, result.tracks[4].truePeak, 1e-9);
}

// Short bursts of bright tones (Hann-windowed, 80 samples: band-limited
// below 21.2 kHz) whose crest lies between two samples, the phase chosen
// so the samples miss it most. An exact 4x meter reads the continuous wave
// at every quarter sample: the true peak must come within 0.1 dB of that
// (an interpolator that droops towards 20 kHz reads up to a decibel low), and
// never above the crest itself.
TEST_F(LevelMeterTest, TruePeakOfBrightBurstsBetweenSamples)
{
    const int length = 80;
    auto burst = [&](double frequency, double phase, double t) {
        if (t < 0 || t > length)
            return 0.0;
        const double w = 0.5 - 0.5 * std::cos(2 * pi * t / length);
        return 0.9 * w * std::sin(2 * pi * frequency * (t - length / 2.0) / fs + phase);
    };
    auto peakOf = [&](double frequency, double phase, int steps) {
        double peak = 0;
        for (int i = 0; i <= length * steps; ++i)
            peak = std::max(peak, std::fabs(burst(frequency, phase, (double) i / steps)));
        return 20 * std::log10(peak);
    };
    ImageWriter image(folder.getChildFile("IMAGE.DAT"));
    std::vector<Range> ranges;
    std::vector<double> crests, quarters, samplePeaks;
    const std::vector<double> frequencies = { 10000, 15000, 17000, 18000, 19000 };
    for (const double f : frequencies)
    {
        double phase = 0, miss = -1;
        for (int k = 0; k < 32; ++k)
        {
            const double p = 2 * pi * k / 32;
            const double m = peakOf(f, p, 256) - peakOf(f, p, 1);
            if (m > miss)
            {
                miss = m;
                phase = p;
            }
        }
        crests.push_back(peakOf(f, phase, 256));
        quarters.push_back(peakOf(f, phase, 4));
        samplePeaks.push_back(peakOf(f, phase, 1));
        ranges.push_back(image.track((int) ranges.size() + 1, 2 * spf, [&, f, phase](juce::int64 n) {
            const double x = burst(f, phase, (double) n - 100);
            return Sample { x, -x };
        }));
    }
    image.close();

    const auto result = measure(ranges);
    ASSERT_TRUE(result.measured()) << result.errorText;
    for (size_t i = 0; i < frequencies.size(); ++i)
    {
        SCOPED_TRACE(frequencies[i]);
        const auto& t = result.tracks[i];
        EXPECT_NEAR(t.samplePeak, samplePeaks[i], 0.01);
        EXPECT_NEAR(t.truePeak, quarters[i], 0.1);
        EXPECT_LE(t.truePeak, crests[i] + 0.01);
        std::cout << frequencies[i] << " Hz burst: crest " << crests[i] << " dB, at quarter samples " << quarters[i]
                  << " dB, true peak " << t.truePeak
                  << " dBTP, sample peak " << t.samplePeak << " dBFS\n";
    }
}

// Full-scale samples are counted in each channel, at either end of the
// scale, and -32768 is the one sample at 0.0 dBFS; a sample one step below
// is neither. A silent track has no loudness and no peak.
TEST_F(LevelMeterTest, FullScaleSamplesSamplePeakAndSilence)
{
    ImageWriter image(folder.getChildFile("IMAGE.DAT"));
    const juce::int64 count = 5 * 44100;
    auto atFullScale = [](juce::int64 n) {
        // Three at +32767 (left), two at -32768 (right), many at +-32766.
        if (n == 1000 || n == 2000 || n == 3000)
            return Sample { 32767.0 / 32768.0, 0.0 };
        if (n == 4000 || n == 150000)
            return Sample { 0.0, -1.0 };
        const double x = (n % 100 == 50) ? 32766.0 / 32768.0 : 0.1 * std::sin(2 * pi * 440.0 * (double) n / fs);
        return Sample { x, -x };
    };
    auto positiveOnly = [](juce::int64 n) {
        return Sample { n == 777 ? 32767.0 / 32768.0 : 0.0, 0.0 };
    };
    const std::vector<Range> ranges = {
        image.track(1, count, atFullScale),
        image.track(2, count, [](juce::int64) { return Sample {}; }),
        image.track(3, count, positiveOnly),
    };
    image.close();

    const auto result = measure(ranges);
    ASSERT_TRUE(result.measured()) << result.errorText;
    const auto& clipped = result.tracks[0];
    EXPECT_EQ(clipped.fullScaleSamples, 5);
    EXPECT_EQ(clipped.samplePeak, 0.0);
    EXPECT_GE(clipped.truePeak, clipped.samplePeak);
    EXPECT_TRUE(clipped.isOver());

    const auto& silent = result.tracks[1];
    EXPECT_TRUE(std::isinf(silent.integratedLoudness) && silent.integratedLoudness < 0);
    EXPECT_EQ(silent.loudnessRange, 0.0);
    EXPECT_TRUE(std::isinf(silent.samplePeak) && silent.samplePeak < 0);
    EXPECT_TRUE(std::isinf(silent.truePeak) && silent.truePeak < 0);
    EXPECT_EQ(silent.fullScaleSamples, 0);
    EXPECT_FALSE(silent.isOver());
    EXPECT_EQ(TrackLevels::format(silent.integratedLoudness), "-inf");

    const auto& positive = result.tracks[2];
    EXPECT_EQ(positive.fullScaleSamples, 1);
    EXPECT_NEAR(positive.samplePeak, 20.0 * std::log10(32767.0 / 32768.0), 1e-9);
    EXPECT_EQ(TrackLevels::format(positive.samplePeak), "0.0");
    EXPECT_TRUE(positive.isOver());

    EXPECT_EQ(result.disc.fullScaleSamples, 6);
    EXPECT_EQ(result.disc.samplePeak, 0.0);

    // A disc of silence alone.
    const auto quiet = measure({ ranges[1] });
    ASSERT_TRUE(quiet.measured());
    EXPECT_TRUE(std::isinf(quiet.disc.integratedLoudness));
    EXPECT_EQ(quiet.disc.loudnessRange, 0.0);
    EXPECT_TRUE(std::isinf(quiet.disc.truePeak));
    EXPECT_FALSE(quiet.disc.isOver());
}

// Ranges are read at their own byte positions: what lies before the first
// audio frame and between the tracks (here full-scale samples) is not
// measured.
TEST_F(LevelMeterTest, RangesAtAnOffsetInTheImageMeasureOnlyTheirBytes)
{
    ImageWriter image(folder.getChildFile("TRACKS.DAT"));
    const std::vector<short> junk(1000 / 2, 32767);
    image.bytes(junk.data(), 1000);
    const auto a = image.track(1, 10 * 44100, toneSegments({ { 10, -23 } }));
    image.samples(std::vector<short>(10 * spf * 2, -32768));
    const auto b = image.track(2, 10 * 44100, toneSegments({ { 10, -33 } }));
    image.samples(std::vector<short>(spf * 2, 32767));
    image.close();

    const auto ranges = LevelMeter::rangesInImage(folder.getChildFile("TRACKS.DAT"), 1000,
                                                  { { 0, a.frames }, { a.frames + 10, b.frames } });
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[1].firstByte, b.firstByte);
    EXPECT_EQ(ranges[1].track, 2);
    const auto result = measure(ranges);
    ASSERT_TRUE(result.measured()) << result.errorText;
    EXPECT_NEAR(result.tracks[0].integratedLoudness, -23.0, 0.1);
    EXPECT_NEAR(result.tracks[1].integratedLoudness, -33.0, 0.1);
    EXPECT_EQ(result.disc.fullScaleSamples, 0);
    EXPECT_NEAR(result.disc.samplePeak, -23.0, 0.01);
    EXPECT_EQ(result.disc.sampleFrames, (a.frames + b.frames) * spf);
}

// A stop set before or during the measurement ends it with no levels, long
// before the image is read through.
TEST_F(LevelMeterTest, StopEndsTheMeasurementWithNoLevels)
{
    ImageWriter image(folder.getChildFile("IMAGE.DAT"));
    std::vector<Range> ranges;
    for (int t = 1; t <= 4; ++t)
        ranges.push_back(image.track(t, 60 * 44100, toneSegments({ { 60, -20 } })));
    image.close();

    for (const int workers : { 1, 4 })
    {
        SCOPED_TRACE(workers);
        std::atomic<bool> stop { true };
        std::atomic<double> progress { 0.0 };
        LevelMeter::Options options;
        options.workers = workers;
        options.stop = &stop;
        options.progress = &progress;
        auto result = LevelMeter::measure(ranges, options);
        EXPECT_EQ(result.outcome, LevelMeter::Result::Outcome::stopped);
        EXPECT_TRUE(result.tracks.empty());
        EXPECT_EQ(progress.load(), 0.0);

        // Stopped as soon as the first block is measured.
        stop = false;
        std::thread stopper([&] {
            while (progress.load() == 0.0)
                std::this_thread::yield();
            stop = true;
        });
        result = LevelMeter::measure(ranges, options);
        stopper.join();
        EXPECT_EQ(result.outcome, LevelMeter::Result::Outcome::stopped);
        EXPECT_TRUE(result.tracks.empty());
        EXPECT_LT(progress.load(), 0.5);
    }
}

// A range the file cannot hold, a missing file and impossible numbers fail
// before anything is measured, with a text that names the file.
TEST_F(LevelMeterTest, RangesOutsideTheirFilesFail)
{
    ImageWriter image(folder.getChildFile("IMAGE.DAT"));
    const auto good = image.track(1, 75 * spf, toneSegments({ { 1, -20 } }));
    image.close();
    const auto missing = folder.getChildFile("NONE.DAT");

    struct Case
    {
        const char* name;
        Range range;
        const char* text;
    };
    const std::vector<Case> cases = {
        { "one frame too long", { 1, good.image, 0, good.frames + 1 }, "ends before the audio of track 1" },
        { "starting past the end", { 1, good.image, good.image.getSize(), 1 }, "ends before the audio of track 1" },
        { "missing file", { 1, missing, 0, 1 }, "File not found" },
        { "negative length", { 1, good.image, 0, -1 }, "impossible position or length" },
        { "negative start", { 1, good.image, -2352, 1 }, "impossible position or length" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto result = measure({ good, c.range });
        EXPECT_EQ(result.outcome, LevelMeter::Result::Outcome::failed);
        EXPECT_TRUE(result.errorText.contains(c.text)) << result.errorText;
        EXPECT_TRUE(result.errorText.contains(c.range.image.getFullPathName())) << result.errorText;
        EXPECT_TRUE(result.tracks.empty());
    }

    const auto none = measure({});
    EXPECT_TRUE(none.measured());
    EXPECT_TRUE(none.tracks.empty());
    EXPECT_EQ(none.disc.sampleFrames, 0);
}

// The ranges of a finished project: the set written and read back, each
// track from its index 1 to the next track's pause, its index 2 included.
// A project that still plays its WAV sources has no ranges.
TEST_F(LevelMeterTest, RangesOfAProjectReadFromItsDDPSet)
{
    RecordingPrompter prompter;
    auto cipher = RunKey::makeCipher("0123abcd");
    const auto sources = TestEnvironment::freshFolder("level-sources");
    const auto set = TestEnvironment::freshFolder("level-set");

    auto wav = [&](const juce::String& name, double dbfs, int frames) {
        auto file = sources.getChildFile(name);
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            format.createWriterFor(new juce::FileOutputStream(file), fs, 2, 16, {}, 0));
        juce::AudioBuffer<float> buffer(2, frames * spf);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
                buffer.setSample(c, i, (float) (gainOf(dbfs) * std::sin(2 * pi * 1000.0 * i / fs)));
        writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples());
        return file;
    };
    const auto a = wav("a.wav", -20.0, 750);
    const auto b = wav("b.wav", -30.0, 900);

    CDItem cd;
    using ProjectRows::row;
    cd.items.add(row(1, 1, 750, 0, a));
    cd.items.add(row(2, 0, 150));
    auto second = row(2, 1, 500, 0, b);
    cd.items.add(second);
    auto index2 = row(2, 2, 400, 0, b);
    index2->fileOffset = CDDuration(500);
    cd.items.add(index2);
    CustomGridModel::renumberItems(cd);

    std::vector<Range> ranges;
    juce::String error;
    EXPECT_FALSE(LevelMeter::rangesOfProject(cd, ranges, error));
    EXPECT_TRUE(error.contains("finish the project first")) << error;
    EXPECT_TRUE(ranges.empty());

    DDPWriter writer(cd, set, false, *cipher);
    ASSERT_TRUE(writer.write()) << writer.errorText;
    CDItem back;
    ASSERT_TRUE(back.importDDP(set, cipher.get(), prompter)) << prompter.messages().joinIntoString("|");

    ASSERT_TRUE(LevelMeter::rangesOfProject(back, ranges, error)) << error;
    ASSERT_EQ(ranges.size(), 2u);
    const auto image = set.getChildFile("IMAGE.DAT");
    EXPECT_EQ(ranges[0].track, 1);
    EXPECT_EQ(ranges[0].image, image);
    EXPECT_EQ(ranges[0].firstByte, 150 * 2352);
    EXPECT_EQ(ranges[0].frames, 750);
    EXPECT_EQ(ranges[1].track, 2);
    EXPECT_EQ(ranges[1].firstByte, (150 + 750 + 150) * 2352);
    EXPECT_EQ(ranges[1].frames, 900);

    const auto result = measure(ranges);
    ASSERT_TRUE(result.measured()) << result.errorText;
    EXPECT_NEAR(result.tracks[0].integratedLoudness, -20.0, 0.1);
    EXPECT_NEAR(result.tracks[1].integratedLoudness, -30.0, 0.1);
    EXPECT_NEAR(result.tracks[1].samplePeak, -30.0, 0.01);

    // A track whose index 1 is missing.
    back.items[back.items.size() - 2]->index = 0;
    back.items.getLast()->index = 0;
    EXPECT_FALSE(LevelMeter::rangesOfProject(back, ranges, error));
    EXPECT_TRUE(error.contains("Track 2 has no index 1")) << error;
}

// One long track is cut into pieces that workers measure apart. The figures
// are those of one pass whatever the cuts and the number of workers: the
// same set with 1, 2 and 8 workers gives the same values to the last bit,
// and cut every second, every 7 s, every minute (the standard) or not at all
// it gives the loudness and range of libebur128 over each whole track and
// over both together (well within the 0.01 LU allowed: the pieces hold the
// same blocks, summed in another order) and the very same peaks as one pass
// of the true-peak filter. The loudest moment is a burst whose crest lies
// between samples just after the one-minute cut, so its points are computed
// from samples on both sides of it.
TEST_F(LevelMeterTest, PiecesOfALongTrackGiveTheFiguresOfOnePass)
{
    const juce::int64 cut = 60 * 44100;
    auto music = [](int seed, double phraseRate) {
        auto random = std::make_shared<juce::Random>(seed);
        auto low = std::make_shared<Sample>();
        return [=](juce::int64 n) {
            // Noise with a low-passed body, in phrases of a second whose level wanders.
            const double gain = gainOf(-8.0 - 7.0 * (1.0 + std::sin((double) (n / 44100) * phraseRate)));
            const double wl = random->nextDouble() * 2 - 1, wr = random->nextDouble() * 2 - 1;
            low->left = 0.97 * low->left + 0.03 * wl;
            low->right = 0.97 * low->right + 0.03 * wr;
            Sample s { gain * (0.3 * wl + 2.5 * low->left), gain * (0.3 * wr + 2.5 * low->right) };
            // A burst at fs/4 whose samples miss its crest, centred 6 samples after the cut.
            const double t = (double) (n - (cut + 6 - 44));
            if (t >= 0 && t <= 88)
            {
                const double x = 1.2 * (0.5 - 0.5 * std::cos(2 * pi * t / 88)) * std::sin(pi * (double) n / 2 + pi / 4);
                s = { x, -x };
            }
            return s;
        };
    };
    ImageWriter image(folder.getChildFile("IMAGE.DAT"));
    const std::vector<Range> ranges = {
        image.track(1, 130 * 44100 + 1234, music(21, 0.37)),
        image.track(2, 25 * 44100, music(22, 1.3)),
    };
    image.close();

    // One pass of libebur128 over each track, as the meter measured before it
    // cut tracks; one pass of the true-peak filter, and the sample peaks.
    struct OnePass
    {
        ebur128_state* state = nullptr;
        TruePeakMeter truePeak;
        int maxAbs = 0;
        juce::int64 fullScale = 0;
        ~OnePass() { ebur128_destroy(&state); }
    };
    std::vector<std::unique_ptr<OnePass>> passes;
    for (const auto& r : ranges)
    {
        auto pass = std::make_unique<OnePass>();
        pass->state = ebur128_init(2, 44100, EBUR128_MODE_I | EBUR128_MODE_LRA);
        ASSERT_NE(pass->state, nullptr);
        juce::FileInputStream in(r.image);
        ASSERT_TRUE(in.setPosition(r.firstByte));
        std::vector<short> samples((size_t) (r.frames * spf * 2));
        ASSERT_EQ(in.read(samples.data(), (int) samples.size() * 2), (int) samples.size() * 2);
        for (auto& s : samples)
            s = (short) juce::ByteOrder::swapIfBigEndian((juce::uint16) s);
        ASSERT_EQ(ebur128_add_frames_short(pass->state, samples.data(), samples.size() / 2), EBUR128_SUCCESS);
        pass->truePeak.add(samples.data(), (int) samples.size() / 2);
        pass->truePeak.finish();
        for (auto s : samples)
        {
            pass->maxAbs = std::max(pass->maxAbs, std::abs((int) s));
            pass->fullScale += (s == 32767 || s == -32768) ? 1 : 0;
        }
        passes.push_back(std::move(pass));
    }
    struct Expected
    {
        double loudness = 0, range = 0, samplePeak = 0, truePeak = 0;
        juce::int64 fullScale = 0;
    };
    std::vector<Expected> expected;
    std::vector<ebur128_state*> states;
    for (auto& pass : passes)
    {
        Expected e;
        ASSERT_EQ(ebur128_loudness_global(pass->state, &e.loudness), EBUR128_SUCCESS);
        ASSERT_EQ(ebur128_loudness_range(pass->state, &e.range), EBUR128_SUCCESS);
        e.samplePeak = 20.0 * std::log10(pass->maxAbs / 32768.0);
        e.truePeak = 20.0 * std::log10(std::max(pass->truePeak.peak(), pass->maxAbs / 32768.0));
        e.fullScale = pass->fullScale;
        expected.push_back(e);
        states.push_back(pass->state);
    }
    Expected disc;
    ASSERT_EQ(ebur128_loudness_global_multiple(states.data(), states.size(), &disc.loudness), EBUR128_SUCCESS);
    ASSERT_EQ(ebur128_loudness_range_multiple(states.data(), states.size(), &disc.range), EBUR128_SUCCESS);
    disc.truePeak = std::max(expected[0].truePeak, expected[1].truePeak);
    disc.samplePeak = std::max(expected[0].samplePeak, expected[1].samplePeak);
    // The burst is the loudest moment and lies above full scale between samples.
    EXPECT_GT(expected[0].truePeak, 1.0);
    EXPECT_LT(expected[0].samplePeak, 0.0);
    EXPECT_GT(expected[0].range, 5.0);

    auto check = [&](const TrackLevels& t, const Expected& e) {
        EXPECT_NEAR(t.integratedLoudness, e.loudness, 1e-6);
        EXPECT_NEAR(t.loudnessRange, e.range, 1e-6);
        EXPECT_EQ(t.samplePeak, e.samplePeak);
        EXPECT_EQ(t.truePeak, e.truePeak);
    };
    auto run = [&](int workers, int pieceSeconds) {
        LevelMeter::Options options;
        options.workers = workers;
        options.pieceSeconds = pieceSeconds;
        return LevelMeter::measure(ranges, options);
    };
    std::vector<LevelMeter::Result> byWorkers;
    for (const int workers : { 1, 2, 8 })
    {
        SCOPED_TRACE(juce::String(workers) + " workers");
        byWorkers.push_back(run(workers, 0));
        const auto& r = byWorkers.back();
        ASSERT_TRUE(r.measured()) << r.errorText;
        for (size_t i = 0; i < ranges.size(); ++i)
        {
            check(r.tracks[i], expected[i]);
            EXPECT_EQ(r.tracks[i].fullScaleSamples, expected[i].fullScale);
            EXPECT_EQ(r.tracks[i].integratedLoudness, byWorkers[0].tracks[i].integratedLoudness);
            EXPECT_EQ(r.tracks[i].loudnessRange, byWorkers[0].tracks[i].loudnessRange);
        }
        check(r.disc, disc);
        EXPECT_EQ(r.disc.integratedLoudness, byWorkers[0].disc.integratedLoudness);
        EXPECT_EQ(r.disc.loudnessRange, byWorkers[0].disc.loudnessRange);
        EXPECT_TRUE(r.tracks[0].isOver());
    }
    for (const int pieceSeconds : { 1, 7, 100000 })
    {
        SCOPED_TRACE(juce::String(pieceSeconds) + " s pieces");
        const auto r = run(0, pieceSeconds);
        ASSERT_TRUE(r.measured()) << r.errorText;
        for (size_t i = 0; i < ranges.size(); ++i)
            check(r.tracks[i], expected[i]);
        check(r.disc, disc);
    }
    std::cout << "track 1: I " << expected[0].loudness << " LUFS, LRA " << expected[0].range << " LU, true peak "
              << expected[0].truePeak << " dBTP; measured in pieces I "
              << byWorkers[2].tracks[0].integratedLoudness - expected[0].loudness << " LU and LRA "
              << byWorkers[2].tracks[0].loudnessRange - expected[0].range << " LU off one pass\n";
}

// Pink noise in phrases of changing level, a music-like signal: loudness
// within 0.1 LU of ffmpeg's ebur128 filter, true peak within 0.4 dB (the
// two oversample with different filters), loudness range within 1 LU.
TEST_F(LevelMeterTest, PinkNoiseAgreesWithFfmpeg)
{
    const juce::int64 count = 60 * 44100;
    // White noise through a pink filter (-3 dB per octave), per channel.
    struct Pink
    {
        juce::Random random;
        double b[7] = {};
        explicit Pink(int seed) : random(seed) {}
        double next()
        {
            const double w = random.nextDouble() * 2.0 - 1.0;
            b[0] = 0.99886 * b[0] + w * 0.0555179;
            b[1] = 0.99332 * b[1] + w * 0.0750759;
            b[2] = 0.96900 * b[2] + w * 0.1538520;
            b[3] = 0.86650 * b[3] + w * 0.3104856;
            b[4] = 0.55000 * b[4] + w * 0.5329522;
            b[5] = -0.7616 * b[5] - w * 0.0168980;
            const double p = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + w * 0.5362;
            b[6] = w * 0.115926;
            return p * 0.11;
        }
    };
    auto left = std::make_shared<Pink>(11);
    auto right = std::make_shared<Pink>(12);
    auto noise = [=](juce::int64 n) {
        // Phrases of 4 s whose level wanders over 12 dB.
        const double phrase = (double) (n / (4 * 44100));
        const double gain = gainOf(-6.0 * (1.0 + std::sin(phrase * 1.7)));
        return Sample { gain * left->next(), gain * right->next() };
    };
    ImageWriter image(folder.getChildFile("PINK.DAT"));
    const auto range = image.track(1, count, noise);
    image.close();

    const auto ours = measure({ range });
    ASSERT_TRUE(ours.measured()) << ours.errorText;
    const auto theirs = ffmpegLevels(range.image);
    ASSERT_TRUE(theirs.ok) << theirs.output;
    const auto& t = ours.tracks[0];
    EXPECT_NEAR(t.integratedLoudness, theirs.integrated, 0.1);
    EXPECT_NEAR(t.truePeak, theirs.truePeak, 0.4);
    EXPECT_NEAR(t.loudnessRange, theirs.range, 1.0);
    EXPECT_GT(t.loudnessRange, 3.0);
    EXPECT_GE(t.truePeak, t.samplePeak);
    std::cout << "levels: I " << t.integratedLoudness << " (ffmpeg " << theirs.integrated << "), LRA "
              << t.loudnessRange << " (" << theirs.range << "), true peak " << t.truePeak << " (" << theirs.truePeak
              << "), sample peak " << t.samplePeak << "\n";
}
