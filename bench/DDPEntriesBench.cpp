// Opening DDP image sets made elsewhere of 10 minutes of audio with more and
// more PQ entries: 1 track (1 entry), 20 tracks (20 entries), and 99 tracks
// of 25, 50 and 99 index points (2,475, 4,950 and 9,801 index entries, each
// track behind a pause entry: 2,574, 5,049 and 9,900 entries in all). The
// audio bytes are the same in every set, so what grows with the entries
// shows apart from the verification's pass over the image. Paired rounds
// against F-md5sum, md5sum -c of the set's own list over the same files,
// warm cache:
//
//   check: plindor --check-ddp <set> > /dev/null as a fresh process (read,
//     verify, fill a project, print a line per entry with its track's title
//     and performer).
//   open: what "Open DDP" runs below its window, in this process: the job's
//     DDPSetLoader::load (control files, the verifying pass, the project),
//     DDPOpenCommand::handOver (the boxes through a prompter that answers
//     nothing, the project's copy, the opened CD-TEXT), then what the main
//     window's showProject does without a window: the renumbering
//     (CustomGridModel::renumberItems) and the playlist
//     (PlaylistBuilder::build onto a transport prepared as an open output
//     prepares it, with its read-ahead thread). Left out: the table's
//     repaint (it draws only the rows in view) and the disc fields.
//
// Goal: both within 1.1x of F-md5sum for the 99 x 99 set. Then each step on
// its own (median of the rounds, in this process): it should grow with the
// entries at most in proportion, so the time per entry of the large sets
// stays flat.
//
//   DDPEntriesBench      PLINDOR_BENCH_ROUNDS (default 7, at least 5)

#include "BenchDDPSet.h"

#include <map>

#include "app/DDPOpenCommand.h"
#include "model/CDItem.h"
#include "model/DDPReader.h"
#include "model/DDPSetLoader.h"
#include "model/DDPSetSummary.h"
#include "model/DDPSetVerifier.h"
#include "model/DiscTiming.h"
#include "model/OpenedCDText.h"
#include "playback/MultipleAudioTransportSource.h"
#include "playback/PlaylistBuilder.h"

namespace
{
constexpr int leadOut = 10 * 60 * 75 + 150;

struct Shape
{
    int tracks, indexPoints;
    bool paired;   // also compared with F-md5sum in paired rounds
};
constexpr Shape shapes[] = { { 1, 1, true }, { 20, 1, true }, { 99, 25, false }, { 99, 50, false }, { 99, 99, true } };

// Answers every box with nothing, silently.
struct QuietPrompter : Prompter
{
    int boxes = 0;
    Reply show(const Request&) override
    {
        ++boxes;
        return {};
    }
    juce::Array<juce::File> chooseFilesToOpen(const juce::String&, const juce::File&, const juce::String&) override
    {
        return {};
    }
    juce::File chooseFileToSave(const juce::String&, const juce::String&) override { return {}; }
};

double timed(const std::string& command)
{
    const double t0 = bench::now();
    return bench::runShell(command) == 0 ? bench::now() - t0 : -1.0;
}

// The steps of one open, in seconds.
using Steps = std::map<std::string, double>;
const char* const stepNames[] = { "read", "verify", "fill", "summary", "hand-over", "renumber", "playlist" };

// "Open DDP" below the window, the loader's steps timed one by one as it
// runs them (DDPSetLoader::load is these calls in this order).
double open(const juce::File& set, MultipleAudioTransportSource& transport, juce::TimeSliceThread& readAhead,
            Steps* steps, int& rows)
{
    const double t0 = bench::now();
    CDItem loaded;
    DDPSetLoader::Outcome outcome;
    if (steps == nullptr)
        outcome = DDPSetLoader::load(set, loaded);
    else
    {
        // The same calls as DDPSetLoader::load, each timed.
        double t = bench::now();
        auto mark = [&](const char* name) {
            const double n = bench::now();
            (*steps)[name] = n - t;
            t = n;
        };
        DDPReader::Options options;
        options.cipher = nullptr;
        options.lengthMismatchIsError = true;
        outcome.read = DDPReader::read(set, options);
        mark("read");
        outcome.verification = DDPSetVerifier::verify(set, outcome.read.setFiles);
        mark("verify");
        juce::String error;
        if (! DDPSetLoader::fill(loaded, outcome.read, outcome.warnings, error))
            return -1.0;
        mark("fill");
        outcome.summary = DDPSetSummary::of(outcome.read, loaded.originalCDText);
        mark("summary");
        outcome.ok = outcome.read.ok && ! outcome.verification.refusesSet();
    }
    if (! outcome.ok || outcome.verification.outcome != DDPSetVerifier::Outcome::sound)
    {
        std::printf("  open failed: %s\n", outcome.error.toRawUTF8());
        return -1.0;
    }

    double t = bench::now();
    CDItem project;
    OpenedCDText text;
    QuietPrompter prompter;
    if (! DDPOpenCommand::handOver(set, outcome, loaded, project, text,
                                   [&] {
                                       project.reset();
                                       transport.deleteSources();
                                   },
                                   prompter))
        return -1.0;
    if (steps != nullptr)
        (*steps)["hand-over"] = bench::now() - t;
    t = bench::now();
    DiscTiming::renumberItems(project);
    if (steps != nullptr)
        (*steps)["renumber"] = bench::now() - t;
    t = bench::now();
    juce::String error;
    if (! PlaylistBuilder::build(project, transport, &readAhead, error))
    {
        std::printf("  playlist failed: %s\n", error.toRawUTF8());
        return -1.0;
    }
    if (steps != nullptr)
        (*steps)["playlist"] = bench::now() - t;
    rows = project.getItemSize();
    return bench::now() - t0;
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    bench::RunFolder run("plindor-ddp-entries-bench");
    const int rounds = bench::roundsFromEnvironment(7);
    std::printf("DDP entries benchmark: sets of 10 minutes of audio (%.0f MB image) with 1 to 9,900 PQ entries, "
                "%d paired rounds, %d cores, load %.1f, folder %s\n",
                leadOut * 2352.0 / 1e6, rounds, juce::SystemStats::getNumCpus(), bench::loadAverage(),
                run.folder.getFullPathName().toRawUTF8());

    // The transport as an open output leaves it: prepared, with its read-ahead thread.
    juce::TimeSliceThread readAhead("read-ahead");
    readAhead.startThread();
    MultipleAudioTransportSource transport;
    transport.prepareToPlay(512, 44100.0);

    const auto program = bench::quoted(bench::programFile());
    int status = 0;
    std::vector<std::pair<int, Steps>> table;
    for (const auto& shape : shapes)
    {
        const auto set = run.folder.getChildFile("set-" + juce::String(shape.tracks) + "x"
                                                 + juce::String(shape.indexPoints));
        if (! bench::makeDDPSet(set, shape.tracks, shape.indexPoints, leadOut))
            return 1;
        bench::runShell("cat " + bench::quoted(set) + "/* > /dev/null");   // warm the cache
        const int entries = shape.tracks * shape.indexPoints + (shape.tracks > 1 ? shape.tracks : 0);
        std::printf("\n%d tracks x %d index points (%d PQ entries)\n", shape.tracks, shape.indexPoints, entries);

        const std::string md5sum = "cd " + bench::quoted(set) + " && md5sum -c --quiet MD5-Checksum.md5";
        const std::string check = program + " --check-ddp " + bench::quoted(set) + " > /dev/null";
        int rows = 0;
        if (shape.paired)
        {
            std::printf("  F-md5sum: %s\n  check: %s\n", md5sum.c_str(), check.c_str());
            bench::Pairs pairs;
            if (! bench::runPairs(rounds, pairs, [&] { return timed(md5sum); }, [&] { return timed(check); }))
                return 1;
            bench::printRatios("check / F-md5sum (goal 1.1x for 99 x 99)", pairs);
            if (shape.tracks == 99 && bench::Pairs::median(pairs.ratios()) > 1.1)
                status = 1;

            std::printf("  open: load, hand-over, renumber, playlist in this process\n");
            bench::Pairs opens;
            if (! bench::runPairs(rounds, opens, [&] { return timed(md5sum); },
                                  [&] { return open(set, transport, readAhead, nullptr, rows); }))
                return 1;
            bench::printRatios("open / F-md5sum (goal 1.1x for 99 x 99)", opens);
            if (shape.tracks == 99 && bench::Pairs::median(opens.ratios()) > 1.1)
                status = 1;
        }

        // Each step on its own.
        std::map<std::string, std::vector<double>> series;
        for (int i = 0; i < rounds; ++i)
        {
            Steps steps;
            if (open(set, transport, readAhead, &steps, rows) < 0)
                return 1;
            for (auto& [name, t] : steps)
                series[name].push_back(t);
        }
        Steps medians;
        for (auto& [name, v] : series)
            medians[name] = bench::Pairs::median(v);
        table.emplace_back(entries, medians);
        transport.deleteSources();
    }

    std::printf("\nsteps of the open, median ms (and us per entry where the set has thousands)\n  %-10s", "entries");
    for (const auto& [entries, steps] : table)
        std::printf("%16d", entries);
    std::printf("\n");
    for (const auto* name : stepNames)
    {
        std::printf("  %-10s", name);
        for (const auto& [entries, steps] : table)
        {
            const double ms = steps.at(name) * 1000.0;
            if (entries >= 1000)
                std::printf("%8.2f (%5.2f)", ms, ms * 1000.0 / entries);
            else
                std::printf("%16.2f", ms);
        }
        std::printf("\n");
    }
    transport.releaseResources();
    return status;
}
