#pragma once

// Shared pieces of the benchmarks: headless set-up, generated sources, timed
// child processes and the paired-round report. Header only: every .cpp file
// of bench/ is a benchmark program of its own.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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
// pause after it, and the last track padded to a whole frame.
inline void fillProject(CDItem& cd, const juce::Array<juce::File>& files)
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
        row->length = CDDuration(trackFrames);
        row->leftoverSamples = extraSamples;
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

inline double loadAverage()
{
    double load[1] = { 0 };
    return getloadavg(load, 1) == 1 ? load[0] : -1.0;
}

// Paired rounds of a baseline and the program. Each round runs both, in
// alternating order, and gives one ratio program / baseline.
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

// Runs `rounds` pairs; false as soon as either side fails.
inline bool runPairs(int rounds, Pairs& pairs, const std::function<double()>& baseline,
                     const std::function<double()>& program, const char* unitName = "s")
{
    for (int i = 0; i < rounds; ++i)
    {
        double b = 0, p = 0;
        if (i % 2 == 0)
        {
            b = baseline();
            p = program();
        }
        else
        {
            p = program();
            b = baseline();
        }
        if (b <= 0 || p <= 0)
        {
            std::printf("  round %d FAILED (baseline %.3f, program %.3f)\n", i + 1, b, p);
            return false;
        }
        pairs.baseline.push_back(b);
        pairs.program.push_back(p);
        std::printf("  round %d: baseline %.3f %s, program %.3f %s, ratio %.3f (load %.1f)\n", i + 1, b, unitName, p,
                    unitName, p / b, loadAverage());
        std::fflush(stdout);
    }
    return true;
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
