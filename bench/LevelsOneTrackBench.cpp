// The levels of a disc of one long track: a DDP set of one 80-minute track
// (a concert, a single work), where each track had its own worker and the
// measurement ran on one core. Paired rounds, the image in the page cache:
//
//   program: plindor --pq-sheet <set> <pdf> as a fresh process: the set read
//     and verified (its MD5 list), the levels measured, the sheet written;
//   F-md5sum+ffmpeg: md5sum -c of the set's own list, then
//     ffmpeg -nostats -f s16le -ar 44100 -ac 2 -i IMAGE.DAT
//            -af ebur128=peak=true:framelog=verbose -f null -
//     over the same bytes (verification, then loudness, range and true peak).
//
// Goal: within 0.15x on 8 cores. Also printed: LevelMeter::measure alone with
// one worker and with every core, so the split of one track shows apart from
// the verification. Runs without a display, in the run's own folder.
//
//   LevelsOneTrackBench  PLINDOR_BENCH_ROUNDS (default 5, at least 5)

#include "BenchDDPSet.h"

#include <thread>

#include "model/CDItem.h"
#include "model/DDPSetLoader.h"
#include "report/LevelMeter.h"

namespace
{
constexpr int leadOut = 80 * 60 * 75;

double timed(const std::string& command)
{
    const double t0 = bench::now();
    return bench::runShell(command) == 0 ? bench::now() - t0 : -1.0;
}

double measure(const std::vector<LevelMeter::TrackRange>& ranges, int workers)
{
    LevelMeter::Options options;
    options.workers = workers;
    const double t0 = bench::now();
    const auto r = LevelMeter::measure(ranges, options);
    return r.measured() ? bench::now() - t0 : -1.0;
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    bench::RunFolder run("plindor-levels-one-track-bench");
    const auto set = run.folder.getChildFile("set");
    const int rounds = bench::roundsFromEnvironment(5);
    const int cores = (int) std::thread::hardware_concurrency();
    if (! bench::makeDDPSet(set, 1, 1, leadOut))
        return 1;
    bench::runShell("cat " + bench::quoted(set) + "/* > /dev/null");

    const std::string peer = "cd " + bench::quoted(set) + " && md5sum -c --quiet MD5-Checksum.md5 && "
                           "ffmpeg -nostats -hide_banner -f s16le -ar 44100 -ac 2 -i IMAGE.DAT "
                           "-af ebur128=peak=true:framelog=verbose -f null - 2>/dev/null";
    const std::string program = bench::quoted(bench::programFile()) + " --pq-sheet " + bench::quoted(set) + " "
                              + bench::quoted(run.folder.getChildFile("sheet.pdf")) + " > /dev/null";
    std::printf("levels of a set of one 80-minute track, %d cores, %d paired rounds, load %.1f\n", cores, rounds,
                bench::loadAverage());
    std::printf("  baseline F-md5sum+ffmpeg: %s\n  program: %s\n", peer.c_str(), program.c_str());
    bench::Pairs whole;
    if (! bench::runPairs(rounds, whole, [&] { return timed(peer); }, [&] { return timed(program); }))
        return 1;
    bench::printRatios("--pq-sheet / F-md5sum+ffmpeg (goal 0.15x or less on 8 cores)", whole);

    // The measurement alone, in this process.
    CDItem project;
    const auto loaded = DDPSetLoader::load(set, project);
    std::vector<LevelMeter::TrackRange> ranges;
    juce::String error;
    if (! loaded.ok || ! LevelMeter::rangesOfProject(project, ranges, error))
        return 1;
    std::vector<std::vector<double>> times;
    if (! bench::runRounds(rounds,
                           { { "one worker", [&] { return measure(ranges, 1); } },
                             { "every core", [&] { return measure(ranges, 0); } } },
                           bench::Order::alternate, times, [](int, const std::vector<double>&) {}))
        return 1;
    const auto& one = times[0];
    const auto& all = times[1];
    std::printf("  LevelMeter::measure alone: one worker median %.2f s, %d workers median %.2f s (%.1fx faster)\n",
                bench::Pairs::median(one), cores, bench::Pairs::median(all),
                bench::Pairs::median(one) / bench::Pairs::median(all));
    return 0;
}
