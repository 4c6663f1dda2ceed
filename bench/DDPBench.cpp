// Writes an 80-minute project as a DDP image set (write, digests, read-back)
// from generated 16-bit and 24-bit WAV sources, and compares the time with
// the floor: copying the same source bytes into one file plus md5sum of it.
// Needs a display (the export runs behind its progress window): run it
// through bench/ddp_bench.sh.

#include <sys/resource.h>

#include "base/Prompter.h"
#include "app/RunKey.h"
#include "model/CDItem.h"

namespace
{
// Answers nothing, prints every box.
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

constexpr int tracks = 20;
constexpr int trackFrames = 4 * 4500;  // 4 minutes: 20 tracks make 80 minutes

juce::Array<juce::File> makeSources(const juce::File& folder, int bits)
{
    juce::Array<juce::File> files;
    juce::WavAudioFormat wav;
    juce::Random random(bits);
    std::vector<int> l(1 << 16), r(1 << 16);
    for (int t = 0; t < tracks; ++t)
    {
        auto f = folder.getChildFile("track" + juce::String(t) + "-" + juce::String(bits) + ".wav");
        files.add(f);
        if (f.existsAsFile())
            continue;
        std::unique_ptr<juce::AudioFormatWriter> w(
            wav.createWriterFor(new juce::FileOutputStream(f), 44100.0, 2, bits, {}, 0));
        const juce::int64 total = (juce::int64) trackFrames * 588;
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

double seconds(std::function<bool()> f, bool& ok)
{
    const auto t0 = juce::Time::getMillisecondCounterHiRes();
    ok = f();
    return (juce::Time::getMillisecondCounterHiRes() - t0) / 1000.0;
}

bool run(const juce::String& command)
{
    juce::ChildProcess p;
    if (! p.start(juce::StringArray { "/bin/sh", "-c", command }))
        return false;
    p.readAllProcessOutput();
    return p.getExitCode() == 0;
}

double floorTime(const juce::Array<juce::File>& files, const juce::File& out)
{
    juce::String cmd = "cat";
    for (auto& f : files)
        cmd << " '" << f.getFullPathName() << "'";
    cmd << " > '" << out.getFullPathName() << "' && md5sum '" << out.getFullPathName() << "' > /dev/null";
    bool ok = false;
    const double t = seconds([&] { return run(cmd); }, ok);
    out.deleteFile();
    return ok ? t : -1.0;
}

double finishTime(const juce::Array<juce::File>& files, const juce::File& set, juce::BlowFish& cipher)
{
    CDItem cd;
    int T = 150;
    for (auto& f : files)
    {
        auto row = makeIndexItem();
        row->track = cd.items.size() + 1;
        row->index = 1;
        row->length = CDDuration(trackFrames);
        row->fileDir = f.getParentDirectory().getFullPathName();
        row->fileName = f.getFileName();
        row->start = CDDuration(T);
        T += trackFrames;
        cd.items.add(row);
    }
    cd.leadOutItem->start = CDDuration(T);
    cd.finalLeadOutItem->start = CDDuration(T);
    set.deleteRecursively();
    set.createDirectory();
    bool ok = false;
    const double t = seconds([&] {
        if (! cd.exportDDP(set.getFullPathName(), false, &cipher, Prompter::get()))
            return false;
        CDItem back;
        return back.importDDP(set, &cipher, Prompter::get()) && back.items.size() == tracks;
    }, ok);
    set.deleteRecursively();
    return ok ? t : -1.0;
}
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    PrintingPrompter prompter;
    Prompter::install(&prompter);
    auto cipher = RunKey::makeCipher(RunKey::make());
    auto work = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("plindor-ddp-bench");
    work.createDirectory();

    int failures = 0;
    for (int bits : { 16, 24 })
    {
        const auto files = makeSources(work, bits);
        const double goal = bits == 16 ? 1.3 : 2.5;
        // Warm the page cache once, then time each side.
        floorTime(files, work.getChildFile("floor.bin"));
        const double floor = floorTime(files, work.getChildFile("floor.bin"));
        const double finish = finishTime(files, work.getChildFile("set"), *cipher);
        if (floor <= 0 || finish <= 0)
        {
            std::printf("%d-bit: FAILED (floor %.2f s, finish %.2f s)\n", bits, floor, finish);
            ++failures;
            continue;
        }
        std::printf("%d-bit 80-minute finish: %.2f s, floor (cat + md5sum): %.2f s, ratio %.2fx (goal %.1fx)\n",
                    bits, finish, floor, finish / floor, goal);
    }
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %.1f MB (goal < 150 MB)\n", usage.ru_maxrss / 1024.0);
    Prompter::install(nullptr);
    if (std::getenv("PLINDOR_BENCH_KEEP") == nullptr)
        work.deleteRecursively();
    return failures == 0 ? 0 : 1;
}
