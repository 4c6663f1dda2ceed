// The finish of an 80-minute project of 24-bit 96 kHz sources (20 tracks of
// 4 minutes behind pauses and index offsets, sources in the page cache),
// which converts every source to 44.1 kHz 16 bits, against the baseline
//
//   S: for each source: sox SRC -b 16 OUT rate -v 44100 dither
//
// that is, sox's very-high-quality rate conversion and its dither over the
// same sources, one after another (sox converts on one thread), each into a
// 16-bit WAV file. The program side is the finish's model path as the export
// job's worker runs it: DDPWriter::write (conversion, dither, audio image,
// control files, MD5 list), "Filetype.txt" and the read-back of the set
// (DDPReader::read); once with one conversion worker and once with one per
// core (segments of each source converted side by side).
//
// Paired rounds in alternating order, the min and median of the ratios of
// each series, then the peak memory of a process that runs one finish with
// one worker per core. Runs without a display, in the run's own folder.
//
//   ConvertBench                 PLINDOR_BENCH_ROUNDS (default 5, at least 5),
//                                PLINDOR_CONVERT_TRACKS (default 20: fewer for a quick look),
//                                PLINDOR_BENCH_DIR (see BenchSupport.h).

#include "BenchSupport.h"

#include "app/RunKey.h"
#include "model/DDPReader.h"
#include "model/DDPWriter.h"
#include "model/SourceFormat.h"

namespace
{
constexpr int sourceRate = 96000;
constexpr juce::int64 sourceSamples = (juce::int64) sourceRate * 240;   // 4 minutes

int trackCount()
{
    if (auto* t = std::getenv("PLINDOR_CONVERT_TRACKS"))
        return juce::jlimit(1, 20, std::atoi(t));
    return 20;
}

// 24-bit 96 kHz stereo sources of noise at -9 dBFS (no overs after the
// conversion); existing files of the right size are kept.
juce::Array<juce::File> makeSources(const juce::File& folder, int tracks)
{
    juce::Array<juce::File> files;
    juce::WavAudioFormat wav;
    std::vector<int> l(1 << 16), r(1 << 16);
    for (int t = 0; t < tracks; ++t)
    {
        auto f = folder.getChildFile("track" + juce::String(t) + "-96k24.wav");
        files.add(f);
        if (f.existsAsFile())
        {
            std::unique_ptr<juce::AudioFormatReader> existing(wav.createReaderFor(f.createInputStream().release(), true));
            if (existing != nullptr && existing->lengthInSamples == sourceSamples && existing->bitsPerSample == 24
                && existing->sampleRate == sourceRate)
                continue;
        }
        f.deleteFile();
        juce::Random random(96 * 1000 + t);
        std::unique_ptr<juce::AudioFormatWriter> w(
            wav.createWriterFor(new juce::FileOutputStream(f), sourceRate, 2, 24, {}, 0));
        for (juce::int64 done = 0; done < sourceSamples;)
        {
            const int n = (int) std::min<juce::int64>((juce::int64) l.size(), sourceSamples - done);
            for (int i = 0; i < n; ++i)
            {
                l[(size_t) i] = (random.nextInt() >> 2) & ~0xff;
                r[(size_t) i] = (random.nextInt() >> 2) & ~0xff;
            }
            const int* chans[] = { l.data(), r.data() };
            w->write(chans, n);
            done += n;
        }
    }
    return files;
}

// One finish into `set` with `workers` conversion workers; its time in
// seconds, or -1 when it failed.
double finish(const juce::Array<juce::File>& files, const juce::File& set, const juce::BlowFish& cipher, int workers)
{
    CDItem cd;
    // Each row as long as its source once converted.
    const auto converted = SourceFormat::convertedLength(sourceSamples, sourceRate);
    bench::fillProject(cd, files, (int) (converted / 588), (int) (converted % 588));
    set.deleteRecursively();
    bench::dropDirtyPages();

    const double t0 = bench::now();
    DDPWriter writer(cd, set, false, cipher);
    writer.conversionWorkers = workers;
    if (! writer.write())
    {
        std::printf("  finish failed: %s\n", writer.errorText.toRawUTF8());
        return -1.0;
    }
    {
        juce::FileOutputStream out(set.getChildFile("Filetype.txt"), 32768);
        if (! out.openedOk() || ! out.writeText("Mastertype: Individual Files", false, false, nullptr))
            return -1.0;
    }
    const auto back = DDPReader::read(set, cipher);
    const double t = bench::now() - t0;
    if (! back.ok || back.items.size() != cd.items.size())
    {
        std::printf("  read-back failed: %s\n", back.errorText().toRawUTF8());
        return -1.0;
    }
    for (const auto& s : writer.sources)
        if (s.lostSamples())
        {
            std::printf("  track %d lost samples: %s\n", s.track, s.lossText().toRawUTF8());
            return -1.0;
        }
    return t;
}

int peakChild(const juce::File& work)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    bench::PrintingPrompter prompter;
    Prompter::install(&prompter);
    auto cipher = RunKey::makeCipher(RunKey::make());
    const auto files = makeSources(work, trackCount());
    const auto set = work.getChildFile("peak-set");
    const bool ok = finish(files, set, *cipher, 0) > 0;
    set.deleteRecursively();
    Prompter::install(nullptr);
    return ok ? 0 : 1;
}
}

int main(int argc, char** argv)
{
    if (argc == 3 && juce::String(argv[1]) == "--one-finish")
        return peakChild(juce::File(argv[2]));

    juce::ScopedJuceInitialiser_GUI juceInit;
    bench::PrintingPrompter prompter;
    Prompter::install(&prompter);
    auto cipher = RunKey::makeCipher(RunKey::make());
    bench::RunFolder run("plindor-convert-bench");
    const auto work = run.folder;
    const int rounds = bench::roundsFromEnvironment(5);
    const int tracks = trackCount();
    const int cores = juce::SystemStats::getNumCpus();
    const auto self = juce::File::getSpecialLocation(juce::File::currentExecutableFile);

    std::printf("Conversion benchmark: %d tracks x 4 min of 24-bit 96 kHz stereo (%d min), pauses of 2 s, index "
                "offsets of 10 frames, %d paired rounds per series, %d cores, load %.1f at start, folder %s\n",
                tracks, tracks * 4, rounds, cores, bench::loadAverage(), work.getFullPathName().toRawUTF8());
    std::fflush(stdout);

    const auto files = makeSources(work, tracks);
    const auto set = work.getChildFile("set");
    const auto soxOut = work.getChildFile("sox");
    std::string sox = "set -e; mkdir -p " + bench::quoted(soxOut);
    juce::int64 sourceBytes = 0;
    for (auto& f : files)
    {
        sox += "; sox " + bench::quoted(f) + " -b 16 " + bench::quoted(soxOut.getChildFile(f.getFileName()))
             + " rate -v 44100 dither";
        sourceBytes += f.getSize();
    }

    // Warm-up: the sources go into the page cache; both sides run once.
    if (finish(files, set, *cipher, 0) <= 0 || bench::runShell(sox) != 0)
    {
        std::printf("warm-up FAILED\n");
        return 1;
    }
    std::printf("\nsources %.1f MB, audio image %.1f MB\n", sourceBytes / 1e6,
                set.getChildFile("IMAGE.DAT").getSize() / 1e6);
    set.deleteRecursively();
    std::printf("  baseline S: sox SRC -b 16 OUT rate -v 44100 dither, for each of the %d sources in turn\n", tracks);
    std::printf("  program: DDPWriter::write (converting) + Filetype.txt + DDPReader::read\n");

    int failures = 0;
    const auto series = [&](const char* name, int workers) {
        std::printf("  %s:\n", name);
        bench::Pairs pairs;
        const bool ok = bench::runPairs(
            rounds, pairs,
            [&] {
                soxOut.deleteRecursively();
                bench::dropDirtyPages();
                const double t0 = bench::now();
                const int code = bench::runShell(sox);
                const double t = bench::now() - t0;
                return code == 0 ? t : -1.0;
            },
            [&] {
                const double t = finish(files, set, *cipher, workers);
                set.deleteRecursively();
                return t;
            });
        soxOut.deleteRecursively();
        if (ok)
            bench::printRatios((juce::String("finish / S, ") + name).toRawUTF8(), pairs);
        else
            ++failures;
    };
    series("one conversion worker", 1);
    series((juce::String("one conversion worker per core (") + juce::String(cores) + ")").toRawUTF8(), 0);

    long peak = 0;
    const std::string child = bench::quoted(self) + " --one-finish " + bench::quoted(work);
    if (bench::runShell(child, &peak) != 0)
    {
        std::printf("  peak memory: FAILED\n");
        ++failures;
    }
    else
        std::printf("  peak memory of a process running one finish with a worker per core: %.1f MB\n",
                    peak / 1048576.0);

    Prompter::install(nullptr);
    return failures == 0 ? 0 : 1;
}
