#pragma once

// Shared pieces of the benchmarks: headless set-up, generated sources, timed
// child processes and the paired-round report. Header only: every .cpp file
// of bench/ is a benchmark program of its own.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "base/Prompter.h"
#include "editor/CustomGridModel.h"
#include "model/CDItem.h"

extern char** environ;

namespace bench
{
// Prints every box instead of showing it; answers nothing.
struct PrintingPrompter : Prompter
{
    Reply show(const Request& r) override
    {
        std::printf("box: %s: %s\n", r.title.toRawUTF8(), r.message.toRawUTF8());
        return {};
    }
    juce::Array<juce::File> chooseFilesToOpen(const juce::String&, const juce::File&, const juce::String&) override
    {
        return {};
    }
    juce::File chooseFileToSave(const juce::String&, const juce::String&) override { return {}; }
};

// Components that the framework lays out against the screen need one: a
// benchmark that makes one without a display describes a screen first.
inline void describeScreenWithoutDisplay()
{
    auto& displays = const_cast<juce::Displays&>(juce::Desktop::getInstance().getDisplays());
    if (! displays.displays.isEmpty())
        return;
    juce::Displays::Display d;
    d.totalArea = d.userArea = { 0, 0, 1920, 1080 };
    d.isMain = true;
    d.scale = 1.0;
    d.dpi = 96.0;
    displays.displays.add(d);
}

// The folder of one run: PLINDOR_BENCH_DIR (the scripts make it with
// mktemp -d and remove it afterwards), else a new folder of its own in the
// temporary folder, removed at the end unless PLINDOR_BENCH_KEEP is set. Two
// runs never share a file.
struct RunFolder
{
    juce::File folder;
    bool own = false;

    explicit RunFolder(const char* name)
    {
        if (auto* given = std::getenv("PLINDOR_BENCH_DIR"))
            folder = juce::File(given);
        else
        {
            folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                         .getNonexistentChildFile(juce::String(name) + "-" + juce::String(getpid()), {}, false);
            own = std::getenv("PLINDOR_BENCH_KEEP") == nullptr;
        }
        folder.createDirectory();
    }
    ~RunFolder()
    {
        if (own)
            folder.deleteRecursively();
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;
};

constexpr int trackFrames = 4 * 60 * 75;  // 4 minutes
constexpr int extraSamples = 100;         // every source ends 100 samples into a CD frame

// `tracks` WAV sources of 4 minutes and 100 samples of full-range noise (a
// 16-bit source's samples are on its grid, a 24-bit one's on its own).
// Existing files of the right size are kept.
inline juce::Array<juce::File> makeSources(const juce::File& folder, int tracks, int bits)
{
    juce::Array<juce::File> files;
    juce::WavAudioFormat wav;
    const juce::int64 total = (juce::int64) trackFrames * 588 + extraSamples;
    std::vector<int> l(1 << 16), r(1 << 16);
    for (int t = 0; t < tracks; ++t)
    {
        auto f = folder.getChildFile("track" + juce::String(t) + "-" + juce::String(bits) + ".wav");
        files.add(f);
        if (f.existsAsFile())
        {
            std::unique_ptr<juce::AudioFormatReader> existing(wav.createReaderFor(f.createInputStream().release(), true));
            if (existing != nullptr && existing->lengthInSamples == total && (int) existing->bitsPerSample == bits
                && existing->numChannels == 2)
                continue;
        }
        f.deleteFile();
        juce::Random random(bits * 1000 + t);
        std::unique_ptr<juce::AudioFormatWriter> w(
            wav.createWriterFor(new juce::FileOutputStream(f), 44100.0, 2, (unsigned) bits, {}, 0));
        for (juce::int64 done = 0; done < total;)
        {
            const int n = (int) std::min<juce::int64>((juce::int64) l.size(), total - done);
            for (int i = 0; i < n; ++i)
            {
                l[(size_t) i] = random.nextInt() & ~0xff;
                r[(size_t) i] = random.nextInt() & ~0xff;
            }
            const int* chans[] = { l.data(), r.data() };
            w->write(chans, n);
            done += n;
        }
    }
    return files;
}

// A project over the sources: track 1 behind the 2-second pregap, every
// further track behind a 2-second pause; each track row behind an index
// offset of 10 frames; the 100 leftover samples of each track absorbed by the
// pause after it, and the last track padded to a whole frame. Sources of
// another length give their frames and leftover samples.
inline void fillProject(CDItem& cd, const juce::Array<juce::File>& files, int frames = trackFrames,
                        int leftover = extraSamples)
{
    int track = 1;
    for (auto& f : files)
    {
        if (track > 1)
        {
            auto pause = makeIndexItem();
            pause->track = track;
            pause->index = 0;
            pause->length = CDDuration(150);
            cd.items.add(pause);
        }
        auto row = makeIndexItem();
        row->track = track;
        row->index = 1;
        row->indexOffset = 10;
        row->length = CDDuration(frames);
        row->leftoverSamples = leftover;
        row->fileDir = f.getParentDirectory().getFullPathName();
        row->fileName = f.getFileName();
        cd.items.add(row);
        ++track;
    }
    CustomGridModel::renumberItems(cd);
}

inline double now() { return juce::Time::getMillisecondCounterHiRes() / 1000.0; }

// Runs a command line through /bin/sh; its exit code, and (when asked) the
// peak resident memory of the process in bytes.
inline int runShell(const std::string& command, long* peakBytes = nullptr)
{
    std::vector<char*> argv { (char*) "/bin/sh", (char*) "-c", (char*) command.c_str(), nullptr };
    pid_t pid = 0;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid)
        return -1;
    if (peakBytes != nullptr)
        *peakBytes = usage.ru_maxrss * 1024L;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string quoted(const juce::File& f)
{
    return ("'" + f.getFullPathName().replace("'", "'\\''") + "'").toStdString();
}

inline void dropDirtyPages() { runShell("sync"); }

// Seconds of `cat <files> > out` (the floor that moves the same bytes into
// one file), or -1 when it failed; `out` is removed afterwards.
inline double catInto(const juce::Array<juce::File>& files, const juce::File& out)
{
    std::string command = "cat";
    for (const auto& f : files)
        command += " " + quoted(f);
    command += " > " + quoted(out);
    const double t0 = now();
    const int status = runShell(command);
    const double t = now() - t0;
    out.deleteFile();
    return status == 0 ? t : -1.0;
}

// A file of `bytes` bytes of noise (ints of juce::Random(seed), 1 MB at a
// time), a raw image of the benchmarks; one of the right size is kept.
inline juce::File noiseFile(const juce::File& f, juce::int64 bytes, juce::int64 seed)
{
    if (f.getSize() == bytes)
        return f;
    f.getParentDirectory().createDirectory();
    f.deleteFile();
    juce::FileOutputStream out(f);
    juce::Random random(seed);
    std::vector<char> block(1 << 20);
    for (juce::int64 done = 0; done < bytes;)
    {
        for (size_t i = 0; i + 4 <= block.size(); i += 4)
        {
            const int v = random.nextInt();
            memcpy(block.data() + i, &v, 4);
        }
        const auto n = (size_t) std::min<juce::int64>((juce::int64) block.size(), bytes - done);
        out.write(block.data(), n);
        done += (juce::int64) n;
    }
    return f;
}

inline double loadAverage()
{
    double load[1] = { 0 };
    return getloadavg(load, 1) == 1 ? load[0] : -1.0;
}

// One timed side of a round: its seconds, or 0 or less when it failed (it
// says why itself).
struct Side
{
    std::string name;
    std::function<double()> time;
};

// A side that starts with no dirty pages of another waiting to be written.
inline std::function<double()> afterSync(std::function<double()> side)
{
    return [side = std::move(side)] {
        ::sync();
        return side();
    };
}

// The order of the sides within a round, so that no side always finds the
// page cache and the disk as one other side left them: `alternate` runs them
// as given in the first round and reversed in the next; `rotate` starts each
// round one side further on. For two sides the two are the same.
enum class Order
{
    alternate,
    rotate
};

// The one round loop of the benchmarks: `rounds` rounds, each timing every
// side once, in the round's order; times[s] is side s's series. Each round is
// printed by `printRound` (the round's number from 1 and its times in the
// order of the sides). False as soon as a side fails, after a line with the
// failed round's times.
inline bool runRounds(int rounds, const std::vector<Side>& sides, Order order, std::vector<std::vector<double>>& times,
                      const std::function<void(int round, const std::vector<double>& seconds)>& printRound)
{
    const size_t n = sides.size();
    times.assign(n, {});
    for (int i = 0; i < rounds; ++i)
    {
        std::vector<double> t(n, 0.0);
        for (size_t k = 0; k < n; ++k)
        {
            const size_t s = order == Order::rotate ? ((size_t) i + k) % n : i % 2 == 0 ? k : n - 1 - k;
            t[s] = sides[s].time();
        }
        if (std::any_of(t.begin(), t.end(), [](double v) { return v <= 0; }))
        {
            std::printf("  round %d FAILED (", i + 1);
            for (size_t s = 0; s < n; ++s)
                std::printf("%s%s %.3f", s > 0 ? ", " : "", sides[s].name.c_str(), t[s]);
            std::printf(")\n");
            std::fflush(stdout);
            return false;
        }
        for (size_t s = 0; s < n; ++s)
            times[s].push_back(t[s]);
        printRound(i + 1, t);
        std::fflush(stdout);
    }
    return true;
}

// Paired rounds of a baseline and the program: one ratio program / baseline
// per round.
struct Pairs
{
    std::vector<double> baseline, program;

    static double median(std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n == 0 ? 0.0 : n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
    }
    std::vector<double> ratios() const
    {
        std::vector<double> r;
        for (size_t i = 0; i < baseline.size(); ++i)
            r.push_back(program[i] / baseline[i]);
        return r;
    }
};

// Runs `rounds` pairs, the baseline first in every other round; false as soon
// as either side fails.
inline bool runPairs(int rounds, Pairs& pairs, const std::function<double()>& baseline,
                     const std::function<double()>& program, const char* unitName = "s")
{
    std::vector<std::vector<double>> times;
    const bool ok = runRounds(rounds, { { "baseline", baseline }, { "program", program } }, Order::alternate, times,
                              [&](int round, const std::vector<double>& t) {
                                  std::printf("  round %d: baseline %.3f %s, program %.3f %s, ratio %.3f (load %.1f)\n",
                                              round, t[0], unitName, t[1], unitName, t[1] / t[0], loadAverage());
                              });
    pairs.baseline.insert(pairs.baseline.end(), times[0].begin(), times[0].end());
    pairs.program.insert(pairs.program.end(), times[1].begin(), times[1].end());
    return ok;
}

// Seconds of idle before each timed side of an idle round: long enough for
// the system to take memory back (PLINDOR_BENCH_IDLE, default 5).
inline double idleFromEnvironment()
{
    if (auto* s = std::getenv("PLINDOR_BENCH_IDLE"))
        return std::max(0.0, std::atof(s));
    return 5.0;
}

inline void idle(double seconds)
{
    if (seconds > 0)
        juce::Thread::sleep((int) (seconds * 1000.0));
}

// The min and median of a series' ratios, on one line.
inline void printRatios(const char* what, const Pairs& pairs)
{
    const auto r = pairs.ratios();
    if (r.empty())
        return;
    std::printf("  %s: min %.2fx, median %.2fx over %d paired rounds; baseline median %.2f s, program median %.2f s\n",
                what, *std::min_element(r.begin(), r.end()), Pairs::median(r), (int) r.size(),
                Pairs::median(pairs.baseline), Pairs::median(pairs.program));
    std::fflush(stdout);
}

inline int roundsFromEnvironment(int fallback)
{
    if (auto* r = std::getenv("PLINDOR_BENCH_ROUNDS"))
        return std::max(5, std::atoi(r));
    return fallback;
}
}
