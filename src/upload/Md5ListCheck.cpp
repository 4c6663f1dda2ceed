#include "Md5ListCheck.h"

#include <juce_cryptography/juce_cryptography.h>

#include "base/Prompter.h"

namespace
{
// A file stream that ends early once the check is asked to stop.
class StoppableStream : public juce::InputStream
{
public:
    StoppableStream(juce::InputStream& in, const std::function<bool()>& stop) : source(in), shouldStop(stop) {}
    juce::int64 getTotalLength() override { return source.getTotalLength(); }
    bool isExhausted() override { return stopped || source.isExhausted(); }
    int read(void* dest, int bytes) override
    {
        if (shouldStop != nullptr && shouldStop())
        {
            stopped = true;
            return 0;
        }
        return source.read(dest, juce::jmin(bytes, 1 << 20));
    }
    juce::int64 getPosition() override { return source.getPosition(); }
    bool setPosition(juce::int64 pos) override { return source.setPosition(pos); }
    bool stopped = false;

private:
    juce::InputStream& source;
    const std::function<bool()>& shouldStop;
};
}

Md5ListCheck::Md5ListCheck() : juce::Thread("MD5 thread")
{
}

Md5ListCheck::~Md5ListCheck()
{
    stopThread(-1);
}

Md5ListCheck::Outcome Md5ListCheck::check(const juce::File& list, const std::function<bool()>& shouldStop)
{
    Outcome out;
    juce::FileInputStream in(list);
    if (! in.openedOk())
    {
        out.code = -3;
        out.name = list.getFileName();
        return out;
    }
    const auto folder = list.getParentDirectory();
    while (! in.isExhausted())
    {
        if (shouldStop != nullptr && shouldStop())
        {
            out.code = 0;
            return out;
        }
        const auto line = in.readNextLine();
        if (line.isEmpty() || ! juce::CharacterFunctions::isLetterOrDigit(line[0]) || line[0] > 127)
            continue;
        if (! line.containsChar('*'))
        {
            out.code = -1;
            return out;
        }
        out.name = line.fromFirstOccurrenceOf("*", false, false);
        const auto expected = line.upToFirstOccurrenceOf(" ", false, false).toLowerCase();
        // A name from the list stays inside the list's own folder.
        const auto file = folder.getChildFile(out.name);
        if (out.name.isEmpty() || ! file.isAChildOf(folder) || ! file.existsAsFile())
        {
            out.code = -3;
            return out;
        }
        juce::FileInputStream fileIn(file);
        StoppableStream stoppable(fileIn, shouldStop);
        const auto digest = juce::MD5(stoppable).toHexString();
        if (stoppable.stopped)
        {
            out.code = 0;
            return out;
        }
        if (digest.toLowerCase() != expected)
        {
            out.code = -2;
            return out;
        }
    }
    out.code = 1;
    out.name.clear();
    return out;
}

void Md5ListCheck::run()
{
    result = check(listFile, [this] { return threadShouldExit(); });
    finished = true;
}

Md5ListCheck::Outcome Md5ListCheck::run(const juce::File& list, TransferMonitor* monitor)
{
    stopThread(-1);
    listFile = list;
    finished = false;
    startThread();
    int code = 1;
    if (monitor != nullptr)
        code = monitor->run([this](double& progress, int& r) {
            progress = -1.0;  // busy bar
            r = 1;
            return finished.load();
        });
    Outcome out;
    if (code == 0)
    {
        monitor->hide();
        signalThreadShouldExit();
        stopThread(-1);
        out.code = 0;
    }
    else
    {
        stopThread(-1);
        out = result;
    }
    report(out);
    return out;
}

void Md5ListCheck::report(const Outcome& o)
{
    auto& p = Prompter::get();
    switch (o.code)
    {
        case 0: p.inform(Prompter::Icon::warning, "Ready!", "User abort."); break;
        case -1: p.error("Invalid MD5 file format."); break;
        case -2: p.error("MD5 of file " + o.name + " does not match\nwith the checksum in the MD5 file."); break;
        case -3: p.error("File " + o.name + " mentioned in MD5 file\ndoes not exist."); break;
        default: p.inform(Prompter::Icon::info, "Match!", "MD5 of all files match."); break;
    }
}
