// Copies an 80-minute disc from a virtual recorder into a project with the
// Copy CD job (TOC and index scan, audio through libcdio into audio.wav,
// CD-TEXT) and compares the time, in rounds that run every side in a rotating
// order, with two floors that move the disc's bytes into a file (44 bytes
// fewer than the WAV):
//
//   F-loop: a read-and-write loop over disc.bin, 61,152 bytes (26 sectors) at a time,
//           as the copy reads the disc
//   F-cat:  cat disc.bin > copy.bin
//
// and prints the min and median of each ratio. The copy dialog is a
// component: run it through bench/copy_bench.sh, which provides a private
// display when there is none and a folder of the run's own.
//
//   CopyCDBench          PLINDOR_BENCH_ROUNDS (default 7, at least 5), PLINDOR_BENCH_DIR (see BenchSupport.h).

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

// F-loop: the disc's bytes read and written into a file, 61,152 bytes at a time.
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

// F-cat.
double catBytes(const juce::File& from, const juce::File& to)
{
    const auto begin = std::chrono::steady_clock::now();
    const bool ok = bench::runShell("cat " + bench::quoted(from) + " > " + bench::quoted(to)) == 0;
    return ok ? seconds(begin) : -1.0;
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

    bench::RunFolder run("plindor-copy-bench");
    const auto root = run.folder;
    const auto drive = root.getChildFile("reader");
    const auto cache = root.getChildFile("cache");
    cache.createDirectory();
    makeDisc(drive);
    disckit::Library::SetRealDrivesEnabled(false);
    disckit::Library::SetVirtualDriveFolders({ drive.getFullPathName().toStdString() });
    const auto disc = drive.getChildFile("disc.bin");
    const int rounds = bench::roundsFromEnvironment(7);
    std::printf("Copy CD benchmark: %d tracks x 4 min (80 min), %d rounds, %d cores, load %.1f, folder %s\n", tracks,
                rounds, juce::SystemStats::getNumCpus(), bench::loadAverage(), root.getFullPathName().toRawUTF8());
    std::printf("  program: the Copy CD job into audio.wav\n"
                "  baseline F-loop: read disc.bin and write its bytes, 61,152 bytes at a time\n"
                "  baseline F-cat: cat disc.bin > copy.bin\n");

    const auto floorOut = cache.getChildFile("copy.bin");
    {
        // One round unmeasured: the disc just written, the program's first start.
        bool ok = false;
        copyBytes(disc, floorOut);
        catBytes(disc, floorOut);
        copyDisc(cache, ok);
        floorOut.deleteFile();
        cache.getChildFile("audio.wav").deleteFile();
    }
    // Each side starts with no dirty pages left by another; the order rotates
    // so that no side always finds the cache warmer.
    const auto wav = cache.getChildFile("audio.wav");
    std::vector<std::vector<double>> times;
    const bool done = bench::runRounds(
        rounds,
        { { "F-loop", bench::afterSync([&] {
                const double t = copyBytes(disc, floorOut);
                floorOut.deleteFile();
                return t;
            }) },
          { "F-cat", bench::afterSync([&] {
                const double t = catBytes(disc, floorOut);
                floorOut.deleteFile();
                return t;
            }) },
          { "copy", bench::afterSync([&] {
                bool ok = false;
                const double t = copyDisc(cache, ok);
                const auto wavSize = wav.getSize();
                wav.deleteFile();
                if (ok && wavSize >= (juce::int64) blocks * 2352)
                    return t;
                std::printf("  copy %s, audio.wav %lld bytes\n", ok ? "ok" : "failed", (long long) wavSize);
                return -1.0;
            }) } },
        bench::Order::rotate, times, [&](int round, const std::vector<double>& t) {
            std::printf("  round %d: copy %.2f s, F-loop %.2f s (ratio %.2f), F-cat %.2f s (ratio %.2f) (load %.1f)\n",
                        round, t[2], t[0], t[2] / t[0], t[1], t[2] / t[1], bench::loadAverage());
        });
    if (! done)
    {
        disckit::Library::SetVirtualDriveFolders({});
        Prompter::install(nullptr);
        return 1;
    }
    const bench::Pairs loopPairs { times[0], times[2] }, catPairs { times[1], times[2] };
    bench::printRatios("80-minute copy / F-loop", loopPairs);
    bench::printRatios("80-minute copy / F-cat", catPairs);
    Prompter::install(nullptr);
    disckit::Library::SetVirtualDriveFolders({});
    return 0;
}
