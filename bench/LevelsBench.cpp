// The levels of an 80-minute disc image (20 tracks of 4 minutes back to
// back, music-like noise in phrases of changing level, the image in the page
// cache), measured by LevelMeter::measure as the PQ sheet's job runs it,
// against the named peer
//
//   ffmpeg -nostats -f s16le -ar 44100 -ac 2 -i IMAGE.DAT -af ebur128=peak=true:framelog=verbose -f null -
//
// over the same bytes (the peer's per-100-ms log lines are turned off, as they
// would only slow it down). Integrated loudness, loudness range and 4x true
// peak on both sides; the program also counts sample peaks and full-scale
// samples and gives every track its own values.
//
// Paired rounds: each round runs the peer, the program with one worker and
// the program with one worker per core, the peer first in odd rounds and last
// in even ones; two series of ratios (one worker / peer, every core / peer),
// each printed per round with its min and median. Runs without a display, in
// the run's own folder.
//
//   LevelsBench       PLINDOR_BENCH_ROUNDS (default 5, at least 5),
//                     PLINDOR_BENCH_DIR (see BenchSupport.h).

#include "BenchSupport.h"

#include <cmath>
#include <thread>

#include "report/LevelMeter.h"

namespace
{
constexpr int tracks = 20;
constexpr juce::int64 trackFrames = 4 * 60 * 75;

// Writes the image unless one of the right size is there.
bool makeImage(const juce::File& image)
{
    const juce::int64 bytes = tracks * trackFrames * CDDuration::bytesPerFrame;
    if (image.getSize() == bytes)
        return true;
    image.deleteFile();
    juce::FileOutputStream out(image, 1 << 20);
    if (! out.openedOk())
        return false;
    juce::Random random(1234);
    double lowL = 0, lowR = 0;
    std::vector<short> block(2 * 44100);
    const juce::int64 frames = tracks * trackFrames * CDDuration::samplesPerFrame;
    for (juce::int64 done = 0; done < frames;)
    {
        const int n = (int) std::min<juce::int64>(44100, frames - done);
        // One second at a time, its level one of a wandering phrase.
        const double gain = std::pow(10.0, (-4.0 - 6.0 * (1.0 + std::sin((double) (done / 44100) * 0.37))) / 20.0);
        for (int i = 0; i < n; ++i)
        {
            const double wl = random.nextDouble() * 2 - 1, wr = random.nextDouble() * 2 - 1;
            lowL = 0.97 * lowL + 0.03 * wl;
            lowR = 0.97 * lowR + 0.03 * wr;
            const double l = gain * (0.35 * wl + 2.5 * lowL), r = gain * (0.35 * wr + 2.5 * lowR);
            block[(size_t) (2 * i)] = (short) juce::jlimit(-32768.0, 32767.0, std::round(l * 32768.0));
            block[(size_t) (2 * i + 1)] = (short) juce::jlimit(-32768.0, 32767.0, std::round(r * 32768.0));
        }
        if (! out.write(block.data(), (size_t) n * 4))
            return false;
        done += n;
    }
    out.flush();
    return out.getStatus().wasOk();
}

double measure(const std::vector<LevelMeter::TrackRange>& ranges, int workers)
{
    LevelMeter::Options options;
    options.workers = workers;
    const double t0 = bench::now();
    const auto result = LevelMeter::measure(ranges, options);
    const double t = bench::now() - t0;
    if (! result.measured())
    {
        std::printf("  measure failed: %s\n", result.errorText.toRawUTF8());
        return -1.0;
    }
    static bool printed = false;
    if (! printed)
    {
        printed = true;
        const auto& d = result.disc;
        std::printf("  program: disc I %.1f LUFS, LRA %.1f LU, true peak %.2f dBTP, sample peak %.2f dBFS, "
                    "%lld full-scale samples\n",
                    d.integratedLoudness, d.loudnessRange, d.truePeak, d.samplePeak, (long long) d.fullScaleSamples);
    }
    return t;
}

double ffmpeg(const juce::File& image, const juce::File& log)
{
    const std::string command = "ffmpeg -nostats -hide_banner -f s16le -ar 44100 -ac 2 -i " + bench::quoted(image)
                              + " -af ebur128=peak=true:framelog=verbose -f null - 2>" + bench::quoted(log);
    const double t0 = bench::now();
    const int rc = bench::runShell(command);
    const double t = bench::now() - t0;
    if (rc != 0)
        std::printf("%s\n", log.loadFileAsString().getLastCharacters(2000).toRawUTF8());
    return rc == 0 ? t : -1.0;
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI init;
    bench::RunFolder run("plindor-levels-bench");
    const auto image = run.folder.getChildFile("IMAGE.DAT");
    const auto log = run.folder.getChildFile("ffmpeg.log");
    const int rounds = bench::roundsFromEnvironment(5);
    const int cores = (int) std::thread::hardware_concurrency();

    std::printf("levels of an 80-minute image (%d tracks of 4 minutes), %d cores, %d paired rounds\n", tracks, cores,
                rounds);
    if (! makeImage(image))
    {
        std::printf("cannot write %s\n", image.getFullPathName().toRawUTF8());
        return 1;
    }
    std::vector<std::pair<juce::int64, juce::int64>> startAndLength;
    for (int t = 0; t < tracks; ++t)
        startAndLength.push_back({ t * trackFrames, trackFrames });
    const auto ranges = LevelMeter::rangesInImage(image, 0, startAndLength);

    // Both read the image from the page cache: one unmeasured pass first.
    bench::runShell("cat " + bench::quoted(image) + " >/dev/null");

    // The peer first in odd rounds and last in even ones.
    std::vector<std::vector<double>> times;
    if (! bench::runRounds(rounds,
                           { { "ffmpeg", [&] { return ffmpeg(image, log); } },
                             { "one worker", [&] { return measure(ranges, 1); } },
                             { "every core", [&] { return measure(ranges, 0); } } },
                           bench::Order::alternate, times, [&](int round, const std::vector<double>& t) {
                               std::printf("  round %d: ffmpeg %.3f s, one worker %.3f s (%.3fx), %d workers %.3f s "
                                           "(%.3fx) (load %.1f)\n",
                                           round, t[0], t[1], t[1] / t[0], cores, t[2], t[2] / t[0],
                                           bench::loadAverage());
                           }))
        return 1;
    const bench::Pairs one { times[0], times[1] }, all { times[0], times[2] };
    const auto summary = log.loadFileAsString().fromLastOccurrenceOf("Summary:", false, false);
    std::printf("  ffmpeg: %s\n", summary.replace("\n", " ").replace("  ", " ").trim().toRawUTF8());
    bench::printRatios("one worker / ffmpeg (goal 1.0x or less)", one);
    bench::printRatios("every core / ffmpeg (goal 0.3x or less on 8 cores)", all);
    return 0;
}
