// Copies an 80-minute disc from a virtual recorder into a project with the
// Copy CD job (TOC and index scan, audio through libcdio into audio.wav,
// CD-TEXT) and compares the time, in paired rounds, with the floor: reading
// the same disc.bin and writing its bytes into a file (what `cat disc.bin >
// copy.bin` does, 44 bytes fewer than the WAV).
// CDItem is a window-owning class: run it through bench/copy_bench.sh,
// which provides a private display when there is none.

#include <X11/Xlib.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "base/Prompter.h"
#include "disckit/Library.h"
#include "model/CDItem.h"
#include "recorder/RipperDialog.h"

namespace
{
constexpr int tracks = 20;
constexpr int trackBlocks = 4 * 4500;  // 20 tracks of 4 minutes: 80 minutes
constexpr int blocks = tracks * trackBlocks;

juce::String msf(int lba)
{
    return juce::String::formatted("%02d:%02d:%02d", lba / 4500, (lba / 75) % 60, lba % 75);
}

void makeDisc(const juce::File& drive)
{
    drive.createDirectory();
    const auto bin = drive.getChildFile("disc.bin");
    if (bin.getSize() != (juce::int64) blocks * 2352)
    {
        juce::FileOutputStream out(bin, 1 << 20);
        out.setPosition(0);
        out.truncate();
        std::vector<uint32_t> chunk(2352 / 4 * 75);
        uint32_t x = 1;
        for (int s = 0; s < blocks / 75; ++s)
        {
            for (auto& v : chunk)
                v = x = x * 1664525u + 1013904223u;
            out.write(chunk.data(), chunk.size() * 4);
        }
    }
    juce::String cue = "CATALOG 4006381333931\nFILE \"disc.bin\" BINARY\n";
    for (int t = 0; t < tracks; ++t)
    {
        const int start = t * trackBlocks;
        cue << juce::String::formatted("  TRACK %02d AUDIO\n", t + 1) << "    ISRC USABC24000"
            << juce::String::formatted("%02d", t + 1) << "\n";
        if (t > 0)
            cue << "    INDEX 00 " << msf(start) << "\n";
        cue << "    INDEX 01 " << msf(t > 0 ? start + 150 : 0) << "\n";
    }
    drive.getChildFile("disc.cue").replaceWithText(cue, false, false, "\n");
    drive.getChildFile("drive.json")
        .replaceWithText("{\"name\": \"Bench Reader\", \"write\": false, \"read\": true, \"cdtext\": true,"
                         " \"medium\": {\"kind\": \"cd-rom\", \"state\": \"closed\", \"blocks\": "
                         + juce::String(blocks) + "}, \"tray\": \"closed\"}");
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// CPU seconds (user + system) of this thread: steadier than the wall clock
// on a machine busy with other work.
double cpuSeconds()
{
    rusage u {};
    getrusage(RUSAGE_THREAD, &u);
    return (double) u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + (double) u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

// The floor: the disc's bytes read and written into a file, 61,152 bytes at a time.
double copyBytes(const juce::File& from, const juce::File& to)
{
    const auto begin = std::chrono::steady_clock::now();
    const int in = ::open(from.getFullPathName().toRawUTF8(), O_RDONLY);
    const int out = ::open(to.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char> buf(26 * 2352);
    ssize_t n;
    while ((n = ::read(in, buf.data(), buf.size())) > 0)
        if (::write(out, buf.data(), (size_t) n) != n)
            break;
    ::close(in);
    ::close(out);
    return seconds(begin);
}

double copyDisc(const juce::File& cache, bool& ok)
{
    CDItem project;
    project.reset();
    const auto begin = std::chrono::steady_clock::now();
    {
        RipperDialog dialog(&project, cache.getFullPathName());
        dialog.doRip();
        ok = dialog.ripSucceeded && dialog.handOver({}) && project.items.size() == 2 * tracks - 1;
    }
    return seconds(begin);
}
}

int ignoreXError(Display*, XErrorEvent*) { return 0; }

int main()
{
    XSetErrorHandler(ignoreXError);
    juce::ScopedJuceInitialiser_GUI juce;
    bench::PrintingPrompter prompter;
    Prompter::install(&prompter);

    const auto root = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("plindor-copy-bench");
    const auto drive = root.getChildFile("reader");
    const auto cache = root.getChildFile("cache");
    cache.createDirectory();
    makeDisc(drive);
    disckit::Library::SetRealDrivesEnabled(false);
    disckit::Library::SetVirtualDriveFolders({ drive.getFullPathName().toStdString() });

    const auto floorOut = cache.getChildFile("copy.bin");
    {
        // One pair of runs unmeasured: the disc just written, the program's first start.
        bool ok = false;
        copyBytes(drive.getChildFile("disc.bin"), floorOut);
        copyDisc(cache, ok);
        floorOut.deleteFile();
        cache.getChildFile("audio.wav").deleteFile();
    }
    std::vector<double> ratios, cpuRatios;
    constexpr int rounds = 7;
    for (int round = 0; round < rounds; ++round)
    {
        bool ok = false;
        double floor = 0, copy = 0, floorCpu = 0, copyCpu = 0;
        // Each side starts with no dirty pages left by the other.
        auto runFloor = [&] {
            ::sync();
            const double c = cpuSeconds();
            floor = copyBytes(drive.getChildFile("disc.bin"), floorOut);
            floorCpu = cpuSeconds() - c;
        };
        auto runCopy = [&] {
            ::sync();
            const double c = cpuSeconds();
            copy = copyDisc(cache, ok);
            copyCpu = cpuSeconds() - c;
        };
        // Alternate the order so that neither side always finds the cache warmer.
        if (round % 2 == 0)
        {
            runFloor();
            runCopy();
        }
        else
        {
            runCopy();
            runFloor();
        }
        floorOut.deleteFile();
        const auto wavSize = cache.getChildFile("audio.wav").getSize();
        cache.getChildFile("audio.wav").deleteFile();
        if (! ok || wavSize < (juce::int64) blocks * 2352)
        {
            std::printf("round %d: FAILED (copy %s, audio.wav %lld bytes)\n", round + 1, ok ? "ok" : "failed",
                        (long long) wavSize);
            root.deleteRecursively();
            return 1;
        }
        ratios.push_back(copy / floor);
        cpuRatios.push_back(copyCpu / floorCpu);
        std::printf("round %d: copy %.2f s (cpu %.2f s), floor %.2f s (cpu %.2f s), ratio %.2fx (cpu %.2fx)\n",
                    round + 1, copy, copyCpu, floor, floorCpu, copy / floor, copyCpu / floorCpu);
    }
    std::sort(ratios.begin(), ratios.end());
    std::sort(cpuRatios.begin(), cpuRatios.end());
    std::printf("80-minute copy vs reading and writing the same bytes: min %.2fx, median %.2fx (goal 1.3x); "
                "cpu time: min %.2fx, median %.2fx\n",
                ratios.front(), ratios[ratios.size() / 2], cpuRatios.front(), cpuRatios[cpuRatios.size() / 2]);
    Prompter::install(nullptr);
    disckit::Library::SetVirtualDriveFolders({});
    root.deleteRecursively();  // 850 MB of disc
    return 0;
}
