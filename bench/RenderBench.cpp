// Renders an 80-minute project into the burner's temporary WAV file and
// compares the time, in paired rounds, with the floor: cat of the same
// sources into one file (the same number of audio bytes; the WAV has a
// 44-byte header more). Two projects: the finished project (every row reads
// the DDP audio image, the path every burn takes) and 16-bit WAV sources.
// Runs without a display.

#include <algorithm>
#include <cstdio>
#include <vector>

#include <unistd.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "model/Dither.h"
#include "recorder/BurnRenderer.h"

namespace
{
constexpr int tracks = 20;
constexpr int trackFrames = 4 * 4500;  // 4 minutes: 20 tracks make 80 minutes
constexpr int rounds = 7;

void fillRandom(std::vector<char>& block, juce::Random& random)
{
    for (size_t i = 0; i + 4 <= block.size(); i += 4)
    {
        const int v = random.nextInt();
        memcpy(block.data() + i, &v, 4);
    }
}

// One raw image holding every track back to back (no pauses).
juce::File makeImage(const juce::File& folder)
{
    auto f = folder.getChildFile("IMAGE.DAT");
    const juce::int64 total = (juce::int64) tracks * trackFrames * 2352;
    if (f.getSize() == total)
        return f;
    f.deleteFile();
    juce::FileOutputStream out(f);
    juce::Random random(7);
    std::vector<char> block(1 << 20);
    for (juce::int64 done = 0; done < total;)
    {
        fillRandom(block, random);
        const auto n = (size_t) std::min<juce::int64>((juce::int64) block.size(), total - done);
        out.write(block.data(), n);
        done += (juce::int64) n;
    }
    return f;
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

double now()
{
    return juce::Time::getMillisecondCounterHiRes() / 1000.0;
}

double catTime(const juce::Array<juce::File>& files, const juce::File& out)
{
    juce::StringArray args { "/bin/sh", "-c", "cat \"$@\" > \"$0\"", out.getFullPathName() };
    for (auto& f : files)
        args.add(f.getFullPathName());
    const double t0 = now();
    juce::ChildProcess p;
    if (! p.start(args))
        return -1;
    p.waitForProcessToFinish(-1);
    const double t = now() - t0;
    const bool ok = p.getExitCode() == 0;
    out.deleteFile();
    return ok ? t : -1;
}

double renderTime(const IndexItemList& cd, const juce::File& wav, juce::int64 expectedBytes)
{
    Dither dither;
    BurnRenderer renderer(cd, dither);
    const double t0 = now();
    const auto result = renderer.render(wav);
    const double t = now() - t0;
    const bool ok = result == BurnRenderer::Result::done && wav.getSize() == expectedBytes + BurnRenderer::headerBytes;
    if (! ok)
        std::printf("render failed: %s\n", renderer.errorText.toRawUTF8());
    wav.deleteFile();
    return ok ? t : -1;
}

bool bench(const char* name, const IndexItemList& cd, const juce::Array<juce::File>& sources, const juce::File& work)
{
    juce::int64 sourceBytes = 0;
    for (auto& f : sources)
        sourceBytes += f.getSize();
    const auto audioBytes = BurnRenderer::audioBytes(cd);
    std::printf("%s: %lld audio bytes rendered; baseline cat of %d source file(s), %lld bytes\n", name,
                (long long) audioBytes, sources.size(), (long long) sourceBytes);

    std::vector<double> ratios;
    catTime(sources, work.getChildFile("floor.bin"));  // warms the page cache
    for (int r = 0; r < rounds; ++r)
    {
        // Each side starts with no dirty pages of the other waiting to be written.
        ::sync();
        const double floor = catTime(sources, work.getChildFile("floor.bin"));
        ::sync();
        const double render = renderTime(cd, work.getChildFile("_tempaudio.wav"), audioBytes);
        if (floor <= 0 || render <= 0)
            return false;
        std::printf("  round %d: render %.3f s, cat %.3f s, ratio %.2f\n", r + 1, render, floor, render / floor);
        ratios.push_back(render / floor);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("%s: ratio min %.2fx, median %.2fx (goal 1.3x or better)\n", name, ratios.front(),
                ratios[ratios.size() / 2]);
    return true;
}
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    auto work = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("plindor-render-bench");
    work.createDirectory();

    bool ok = true;
    {
        const auto image = makeImage(work);
        IndexItemList cd;
        fillProject(cd, { image }, true);
        ok = bench("finished project (DDP image)", cd, { image }, work) && ok;
    }
    {
        const auto files = makeWavSources(work);
        IndexItemList cd;
        fillProject(cd, files, false);
        ok = bench("16-bit WAV sources", cd, files, work) && ok;
    }
    if (std::getenv("PLINDOR_BENCH_KEEP") == nullptr)
        work.deleteRecursively();
    return ok ? 0 : 1;
}
