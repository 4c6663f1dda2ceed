// Exports the tracks of an 80-minute opened DDP set as WAV files ("Export
// Tracks as WAV...", TrackWavExport, the code path the menu's job runs) and
// compares the time, in paired rounds (alternating order, min and median of
// the ratios), with the floor that moves the same image into one file:
//
//   F-cat: cat IMAGE.DAT > floor.bin
//
// The project is what opening a set gives: 20 tracks of 4 minutes, each
// behind a 2-second pause that is part of the image (the export leaves the
// pauses out, so it writes a little less than the floor). Runs without a
// display, in the run's own folder. Then the same with the kernel's copy
// refused, the way taken where the image lies on another file system.
//
//   ExportWavBench       PLINDOR_BENCH_ROUNDS (default 7, at least 5), PLINDOR_BENCH_DIR (see BenchSupport.h).

#include <algorithm>
#include <cstdio>
#include <vector>

#include <cerrno>
#include <unistd.h>

#include "BenchSupport.h"
#include "app/TrackWavExport.h"

namespace
{
constexpr int tracks = 20;
constexpr int pauseFrames = 150;
constexpr int trackFrames = 4 * 4500 - pauseFrames;  // with its pause, 4 minutes: 80 minutes in all

juce::File makeImage(const juce::File& folder)
{
    return bench::noiseFile(folder.getChildFile("set").getChildFile("IMAGE.DAT"),
                            (juce::int64) tracks * (pauseFrames + trackFrames) * 2352, 7);
}

void fillProject(CDItem& cd, const juce::File& image)
{
    int offset = 0;
    for (int t = 1; t <= tracks; ++t)
    {
        for (int index = 0; index <= 1; ++index)
        {
            auto row = makeIndexItem();
            row->track = t;
            row->index = index;
            row->length = CDDuration(index == 0 ? pauseFrames : trackFrames);
            row->fileDir = image.getParentDirectory().getFullPathName();
            row->fileName = image.getFileName();
            row->fileOffset = CDDuration(offset);
            row->title = "Track " + juce::String(t);
            offset += row->length.getTimeInFrames();
            cd.items.add(row);
        }
    }
    CustomGridModel::renumberItems(cd);
}

// The kernel's copy refused, as on another file system: every byte read and written.
ssize_t refusedKernelCopy(int, loff_t*, int, loff_t*, size_t, unsigned int)
{
    errno = EXDEV;
    return -1;
}

double exportTime(const CDItem& cd, const juce::File& folder, juce::int64 expectedBytes, bool kernel = true)
{
    folder.deleteRecursively();
    folder.createDirectory();
    TrackWavExport exporter(cd, folder);
    if (! kernel)
        exporter.kernelCopy = &refusedKernelCopy;
    const double t0 = bench::now();
    const auto result = exporter.run();
    const double t = bench::now() - t0;
    juce::int64 bytes = 0;
    for (const auto& f : folder.findChildFiles(juce::File::findFiles, false, "*.wav"))
        bytes += f.getSize() - 4096;  // the samples start on the first page boundary
    const bool ok = result == TrackWavExport::Result::done && bytes == expectedBytes;
    if (! ok)
        std::printf("export failed: %s (%lld bytes)\n", exporter.errorText.toRawUTF8(), (long long) bytes);
    folder.deleteRecursively();
    return ok ? t : -1;
}
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    bench::RunFolder run("plindor-export-wav-bench");
    const auto work = run.folder;
    const int rounds = bench::roundsFromEnvironment(7);
    std::printf("Export WAV benchmark: %d tracks x 4 min with their pauses (80 min), %d paired rounds, %d cores, "
                "load %.1f, folder %s\n",
                tracks, rounds, juce::SystemStats::getNumCpus(), bench::loadAverage(),
                work.getFullPathName().toRawUTF8());

    const auto image = makeImage(work);
    CDItem cd;
    fillProject(cd, image);
    const juce::int64 expected = (juce::int64) tracks * trackFrames * 2352;
    std::printf("  export writes %d WAV files, %lld audio bytes; baseline F-cat: cat IMAGE.DAT > floor.bin "
                "(%lld bytes)\n",
                tracks, (long long) expected, (long long) image.getSize());

    const auto floorOut = work.getChildFile("floor.bin");
    bench::catInto({ image }, floorOut);  // warms the page cache
    bench::Pairs pairs;
    // Each side starts with no dirty pages of the other waiting to be written.
    if (! bench::runPairs(rounds, pairs, bench::afterSync([&] { return bench::catInto({ image }, floorOut); }),
                          bench::afterSync([&] { return exportTime(cd, work.getChildFile("tracks"), expected); })))
        return 1;
    bench::printRatios("export WAV / F-cat (goal: median 1.0x)", pairs);

    // The way taken where the kernel cannot copy: read and written in blocks of a megabyte.
    std::printf("  the kernel's copy refused (EXDEV): read and written\n");
    bench::Pairs byHand;
    if (! bench::runPairs(rounds, byHand, bench::afterSync([&] { return bench::catInto({ image }, floorOut); }),
                          bench::afterSync([&] { return exportTime(cd, work.getChildFile("tracks"), expected, false); })))
        return 1;
    bench::printRatios("export WAV read and written / F-cat", byHand);
    return 0;
}
