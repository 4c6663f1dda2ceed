// The finish of an 80-minute project (20 tracks of 4 minutes behind pauses and
// index offsets, sources in the page cache), with 16-bit and with 24-bit
// sources, against the floor F1:
//
//   cat <the 20 sources> > floor.bin && md5sum <a cached copy of the image the finish writes>
//
// that is, reading the sources and storing their bytes once, plus one MD5
// pass over as many bytes as the finish's audio image holds (its own bytes).
// The program side is the finish's model path as the export job's worker
// runs it: DDPWriter::write (audio image, control files, MD5 list),
// "Filetype.txt", and the read-back of the set (DDPReader::read).
//
// Two series of paired rounds in alternating order, each with the min and
// median of the ratios: idle rounds, where each timed side starts after a
// pause (PLINDOR_BENCH_IDLE seconds, default 5) in which the system takes
// memory back, as when the user clicks after looking at the table; and warm
// rounds, back to back. Then the peak memory of a process that runs one
// finish. Runs without a display, in the run's own folder.
//
//   DDPBench [16|24 ...]         PLINDOR_BENCH_ROUNDS (default 7, at least 5),
//                                PLINDOR_BENCH_IDLE, PLINDOR_BENCH_DIR (see BenchSupport.h).

#include "BenchSupport.h"

#include "app/RunKey.h"
#include "model/DDPReader.h"
#include "model/DDPWriter.h"

namespace
{
constexpr int tracks = 20;

// One finish into `set`; its time in seconds, or -1 when it failed.
double finish(const juce::Array<juce::File>& files, const juce::File& set, const juce::BlowFish& cipher)
{
    CDItem cd;
    bench::fillProject(cd, files);
    set.deleteRecursively();
    bench::dropDirtyPages();

    const double t0 = bench::now();
    DDPWriter writer(cd, set, false, cipher);
    if (! writer.write())
    {
        std::printf("  finish failed: %s\n", writer.errorText.toRawUTF8());
        return -1.0;
    }
    {
        juce::FileOutputStream out(set.getChildFile("Filetype.txt"), 32768);
        if (! out.openedOk() || ! out.writeText("Mastertype: Audio CD", false, false, nullptr))
            return -1.0;
    }
    const auto back = DDPReader::read(set, cipher);
    const double t = bench::now() - t0;
    if (! back.ok || back.items.size() != cd.items.size())
    {
        std::printf("  read-back failed: %s\n", back.errorText().toRawUTF8());
        return -1.0;
    }
    return t;
}

int peakChild(const juce::File& work, int bits)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    bench::PrintingPrompter prompter;
    Prompter::install(&prompter);
    auto cipher = RunKey::makeCipher(RunKey::make());
    const auto files = bench::makeSources(work, tracks, bits);
    const auto set = work.getChildFile("peak-set");
    const bool ok = finish(files, set, *cipher) > 0;
    set.deleteRecursively();
    Prompter::install(nullptr);
    return ok ? 0 : 1;
}
}

int main(int argc, char** argv)
{
    if (argc == 4 && juce::String(argv[1]) == "--one-finish")
        return peakChild(juce::File(argv[2]), juce::String(argv[3]).getIntValue());

    std::vector<int> depths;
    for (int i = 1; i < argc; ++i)
        depths.push_back(juce::String(argv[i]).getIntValue());
    if (depths.empty())
        depths = { 16, 24 };

    juce::ScopedJuceInitialiser_GUI juceInit;
    bench::PrintingPrompter prompter;
    Prompter::install(&prompter);
    auto cipher = RunKey::makeCipher(RunKey::make());
    bench::RunFolder run("plindor-ddp-bench");
    const auto work = run.folder;
    const int rounds = bench::roundsFromEnvironment(7);
    const double idleSeconds = bench::idleFromEnvironment();
    const auto self = juce::File::getSpecialLocation(juce::File::currentExecutableFile);

    std::printf("DDP finish benchmark: %d tracks x 4 min (80 min), pauses of 2 s, index offsets of 10 frames, "
                "%d paired rounds per series, %.0f s idle before each side of an idle round, %d cores, "
                "load %.1f at start, folder %s\n",
                tracks, rounds, idleSeconds, juce::SystemStats::getNumCpus(), bench::loadAverage(),
                work.getFullPathName().toRawUTF8());

    int failures = 0;
    for (int bits : depths)
    {
        const auto files = bench::makeSources(work, tracks, bits);
        const auto set = work.getChildFile("set");
        const auto floorOut = work.getChildFile("floor.bin");
        const auto imageCopy = work.getChildFile("image-copy.dat");

        // Warm-up: the sources go into the page cache, and the image written
        // gives the floor's MD5 input (the output's own bytes, cached).
        if (finish(files, set, *cipher) <= 0)
        {
            ++failures;
            continue;
        }
        imageCopy.deleteFile();
        set.getChildFile("IMAGE.DAT").copyFileTo(imageCopy);
        set.deleteRecursively();

        std::string cat = "cat";
        juce::int64 sourceBytes = 0;
        for (auto& f : files)
        {
            cat += " " + bench::quoted(f);
            sourceBytes += f.getSize();
        }
        const std::string floorCommand =
            cat + " > " + bench::quoted(floorOut) + " && md5sum " + bench::quoted(imageCopy) + " > /dev/null";
        bench::runShell(floorCommand);

        std::printf("\n%d-bit sources (%.1f MB), audio image %.1f MB\n", bits, sourceBytes / 1e6,
                    imageCopy.getSize() / 1e6);
        std::printf("  baseline F1: cat <the %d sources> > floor.bin && md5sum <cached copy of the image, %.1f MB>\n",
                    tracks, imageCopy.getSize() / 1e6);
        std::printf("  program: DDPWriter::write + Filetype.txt + DDPReader::read\n");

        const auto series = [&](const char* name, double pause) {
            std::printf("  %s rounds:\n", name);
            bench::Pairs pairs;
            const bool ok = bench::runPairs(
                rounds, pairs,
                [&] {
                    floorOut.deleteFile();
                    bench::dropDirtyPages();
                    bench::idle(pause);
                    const double t0 = bench::now();
                    const int code = bench::runShell(floorCommand);
                    const double t = bench::now() - t0;
                    return code == 0 ? t : -1.0;
                },
                [&] {
                    bench::idle(pause);
                    const double t = finish(files, set, *cipher);
                    set.deleteRecursively();
                    return t;
                });
            floorOut.deleteFile();
            if (ok)
                bench::printRatios((juce::String(bits) + "-bit finish / F1, " + name).toRawUTF8(), pairs);
            return ok;
        };
        if (! series("idle", idleSeconds))
            ++failures;
        if (! series("warm", 0.0))
            ++failures;
        imageCopy.deleteFile();

        long peak = 0;
        const std::string child =
            bench::quoted(self) + " --one-finish " + bench::quoted(work) + " " + std::to_string(bits);
        if (bench::runShell(child, &peak) != 0)
        {
            std::printf("  peak memory: FAILED\n");
            ++failures;
        }
        else
            std::printf("  peak memory of a process running one %d-bit finish: %.1f MB\n", bits,
                        peak / 1048576.0);
        std::fflush(stdout);
    }

    Prompter::install(nullptr);
    return failures == 0 ? 0 : 1;
}
