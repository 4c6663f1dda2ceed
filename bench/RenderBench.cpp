// Renders an 80-minute project into the burner's temporary WAV file and
// compares the time, in paired rounds (alternating order, min and median of
// the ratios), with floors that move the same audio bytes into one file:
//
//   F-image:   cat IMAGE.DAT > floor.bin     (one file holding the 80 minutes)
//   F-sources: cat <the 20 WAV sources> > floor.bin
//
// Two projects: the finished project (every row reads the DDP audio image,
// the path every burn takes), against F-image, its fair floor; and 16-bit WAV
// sources, against both. The WAV's 44-byte header puts every page of the
// image across two pages of the WAV, which F-image does not pay and F-sources
// (whose audio sits behind the same headers) does not show. Runs without a
// display, in the run's own folder.
//
//   RenderBench          PLINDOR_BENCH_ROUNDS (default 7, at least 5), PLINDOR_BENCH_DIR (see BenchSupport.h).

#include <algorithm>
#include <cstdio>
#include <vector>

#include <unistd.h>

#include "BenchSupport.h"
#include "model/Dither.h"
#include "recorder/BurnRenderer.h"

namespace
{
constexpr int tracks = 20;
constexpr int trackFrames = 4 * 4500;  // 4 minutes: 20 tracks make 80 minutes

// One raw image holding every track back to back (no pauses).
juce::File makeImage(const juce::File& folder)
{
    return bench::noiseFile(folder.getChildFile("IMAGE.DAT"), (juce::int64) tracks * trackFrames * 2352, 7);
}

juce::Array<juce::File> makeWavSources(const juce::File& folder)
{
    juce::Array<juce::File> files;
    juce::WavAudioFormat wav;
    juce::Random random(16);
    std::vector<int> l(1 << 16), r(1 << 16);
    for (int t = 0; t < tracks; ++t)
    {
        auto f = folder.getChildFile("track" + juce::String(t) + ".wav");
        files.add(f);
        if (f.existsAsFile())
            continue;
        std::unique_ptr<juce::AudioFormatWriter> w(
            wav.createWriterFor(new juce::FileOutputStream(f), 44100.0, 2, 16, {}, 0));
        const juce::int64 total = (juce::int64) trackFrames * 588;
        for (juce::int64 done = 0; done < total;)
        {
            const int n = (int) std::min<juce::int64>((juce::int64) l.size(), total - done);
            for (int i = 0; i < n; ++i)
            {
                l[(size_t) i] = random.nextInt() & ~0xffff;
                r[(size_t) i] = random.nextInt() & ~0xffff;
            }
            const int* chans[] = { l.data(), r.data() };
            w->write(chans, n);
            done += n;
        }
    }
    return files;
}

// Every track one index-1 row; with `image`, each reads its part of the image.
void fillProject(IndexItemList& cd, const juce::Array<juce::File>& files, bool image)
{
    int T = 150;
    for (int t = 0; t < tracks; ++t)
    {
        auto row = makeIndexItem();
        row->track = t + 1;
        row->index = 1;
        row->length = CDDuration(trackFrames);
        const auto& f = files[image ? 0 : t];
        row->fileDir = f.getParentDirectory().getFullPathName();
        row->fileName = f.getFileName();
        row->fileOffset = CDDuration(image ? t * trackFrames : 0);
        row->start = CDDuration(T);
        T += trackFrames;
        cd.add(row);
    }
}

double renderTime(const IndexItemList& cd, const juce::File& wav, juce::int64 expectedBytes)
{
    Dither dither;
    BurnRenderer renderer(cd, dither);
    const double t0 = bench::now();
    const auto result = renderer.render(wav);
    const double t = bench::now() - t0;
    const bool ok = result == BurnRenderer::Result::done && wav.getSize() == expectedBytes + BurnRenderer::headerBytes;
    if (! ok)
        std::printf("render failed: %s\n", renderer.errorText.toRawUTF8());
    wav.deleteFile();
    return ok ? t : -1;
}

struct Floor
{
    const char* name;  // as printed
    juce::Array<juce::File> files;
};

bool runBench(const char* name, const IndexItemList& cd, const std::vector<Floor>& floors, const juce::File& work,
           int rounds)
{
    const auto audioBytes = BurnRenderer::audioBytes(cd);
    std::printf("\n%s: %lld audio bytes rendered into a WAV file\n", name, (long long) audioBytes);
    bool ok = true;
    for (const auto& f : floors)
    {
        juce::int64 bytes = 0;
        for (auto& file : f.files)
            bytes += file.getSize();
        std::printf("  baseline %s (%lld bytes):\n", f.name, (long long) bytes);
        const auto floorOut = work.getChildFile("floor.bin");
        bench::catInto(f.files, floorOut);  // warms the page cache
        bench::Pairs pairs;
        const bool done = bench::runPairs(
            rounds, pairs, bench::afterSync([&] { return bench::catInto(f.files, floorOut); }),
            bench::afterSync([&] { return renderTime(cd, work.getChildFile("_tempaudio.wav"), audioBytes); }));
        if (done)
            bench::printRatios((juce::String(name) + ", render / " + f.name).toRawUTF8(), pairs);
        ok = ok && done;
    }
    return ok;
}
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    bench::RunFolder run("plindor-render-bench");
    const auto work = run.folder;
    const int rounds = bench::roundsFromEnvironment(7);
    std::printf("Render benchmark: %d tracks x 4 min (80 min), %d paired rounds per baseline, %d cores, load %.1f, "
                "folder %s\n",
                tracks, rounds, juce::SystemStats::getNumCpus(), bench::loadAverage(),
                work.getFullPathName().toRawUTF8());

    bool ok = true;
    const auto image = makeImage(work);
    const Floor imageFloor { "F-image: cat IMAGE.DAT > floor.bin", { image } };
    {
        IndexItemList cd;
        fillProject(cd, { image }, true);
        ok = runBench("finished project (rows read the DDP image)", cd, { imageFloor }, work, rounds) && ok;
    }
    {
        const auto files = makeWavSources(work);
        IndexItemList cd;
        fillProject(cd, files, false);
        ok = runBench("16-bit WAV sources", cd,
                   { imageFloor, { "F-sources: cat <the 20 WAV sources> > floor.bin", files } }, work, rounds)
          && ok;
    }
    return ok ? 0 : 1;
}
