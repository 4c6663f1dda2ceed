/*
 * Verifies files against an MD5 list in the same folder, one line at a time. Each line must be
 * valid UTF-8, carry a hash before its first space and a plain file name after its "*", and name
 * an existing file in the list's folder whose MD5 equals the hash. check does the work and stops
 * at the first line that fails, returning a code and the name involved. run executes check on this
 * object's thread while a monitor polls the finished flag and can cancel, then report shows a box
 * for the outcome.
 */
#include "Md5ListCheck.h"

#include <string>

#include <juce_cryptography/juce_cryptography.h>

#include "app/Prompter.h"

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
        // The stop is checked before every read. Returning 0 ends the stream early, and `stopped`
        // lets the caller tell a partial digest from a finished one.
        if (shouldStop != nullptr && shouldStop())
        {
            stopped = true;
            return 0;
        }
        // Reads are capped at 1 MiB so the stop condition is checked at least once per mebibyte.
        return source.read(dest, juce::jmin(bytes, 1 << 20));
    }
    juce::int64 getPosition() override { return source.getPosition(); }
    bool setPosition(juce::int64 pos) override { return source.setPosition(pos); }
    bool stopped = false;

private:
    juce::InputStream& source;
    // A reference to the caller's function, so that function must outlive this stream; in check it
    // is a parameter of the enclosing call.
    const std::function<bool()>& shouldStop;
};

bool isAsciiLetterOrDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Strict UTF-8: no stray or missing continuation bytes, no overlong forms,
// no surrogates, nothing above U+10FFFF, no NUL.
bool isValidUTF8(const std::string& s)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    for (size_t i = 0; i < n;)
    {
        const unsigned c = p[i];
        if (c == 0)
            return false;
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        size_t extra;
        uint32_t cp;
        // Lead bytes start at 0xC2, which already rules out overlong two-byte forms; 0xF4 is the
        // highest lead that can stay within U+10FFFF.
        if (c >= 0xC2 && c <= 0xDF) { extra = 1; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { extra = 2; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { extra = 3; cp = c & 0x07; }
        else return false;
        // At least extra continuation bytes must follow. For example, a lone 0xC3 at the end
        // leaves n - i = 1 <= 1 and fails.
        if (n - i <= extra)
            return false;
        for (size_t k = 1; k <= extra; ++k)
        {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // For example, E0 80 80 decodes to 0 < 0x800 (overlong) and ED A0 80 to 0xD800 (a
        // surrogate); both are refused.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF
            || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// A name that can only mean a file in the list's own folder: no path
// separators, no home-folder shorthand, not "." or "..", no control characters.
bool isPlainFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name[0] == '~')
        return false;
    for (const char c : name)
        if (c == '/' || c == '\\' || (unsigned char) c < 0x20 || c == 0x7F)
            return false;
    return true;
}

// The next line of the list without its line end (LF, CR or CR LF). False
// for a line too long to be one of the list's.
bool readListLine(juce::InputStream& in, std::string& line)
{
    constexpr size_t longest = 4096;
    line.clear();
    while (! in.isExhausted())
    {
        const char c = in.readByte();
        if (c == '\n')
            break;
        // A CR is followed by a look-ahead that keeps the next byte when it is not LF. A lone CR
        // therefore ends a line without eating the start of the next one.
        if (c == '\r')
        {
            if (! in.isExhausted())
            {
                const auto at = in.getPosition();
                if (in.readByte() != '\n')
                    in.setPosition(at);
            }
            break;
        }
        // More than 4096 bytes without a line end fails the whole list as malformed.
        if (line.size() >= longest)
            return false;
        line.push_back(c);
    }
    return true;
}
}


Md5ListCheck::Md5ListCheck() : juce::Thread("MD5 thread")
{
}

Md5ListCheck::~Md5ListCheck()
{
    stopThread(-1);
}

// Codes: 1 when every listed file matched, 0 when stopped, -1 for a malformed list, -2 for a
// digest mismatch, and -3 for a list or listed file that cannot be opened. out.name names the file
// involved.
Md5ListCheck::Outcome Md5ListCheck::check(const juce::File& list, const std::function<bool()>& shouldStop)
{
    Outcome out;
    juce::FileInputStream fileIn(list);
    if (! fileIn.openedOk())
    {
        out.code = -3;
        out.name = list.getFileName();
        return out;
    }
    juce::BufferedInputStream in(fileIn, 65536);
    const auto folder = list.getParentDirectory();
    // The files of the set, by name; looked up only for names that passed
    // the checks, and only once.
    juce::Array<juce::File> setFiles;
    bool setListed = false;

    std::string line;
    while (! in.isExhausted())
    {
        if (shouldStop != nullptr && shouldStop())
        {
            out.code = 0;
            return out;
        }
        if (! readListLine(in, line))
        {
            out.code = -1;
            return out;
        }
        // Lines that are empty or start with anything but an ASCII letter or digit are skipped as
        // non-entries.
        if (line.empty() || ! isAsciiLetterOrDigit(line[0]))
            continue;
        // The list is outside input: text only when it is UTF-8.
        if (! isValidUTF8(line))
        {
            out.code = -1;
            return out;
        }
        const auto star = line.find('*');
        if (star == std::string::npos)
        {
            out.code = -1;
            return out;
        }
        const auto nameBytes = line.substr(star + 1);
        out.name = juce::String::fromUTF8(nameBytes.data(), (int) nameBytes.size());
        // The hash is the text before the first space, lowercased to match toHexString. For
        // example, "ABC123 *IMAGE.DAT" expects "abc123" for "IMAGE.DAT".
        std::string expected = line.substr(0, line.find(' '));
        for (auto& c : expected)
            if (c >= 'A' && c <= 'Z')
                c = (char) (c - 'A' + 'a');

        // Only a plain name of a file of the set, matched as text.
        juce::File file;
        if (isPlainFileName(nameBytes))
        {
            if (! setListed)
            {
                // Only the list's own folder, not its subfolders, is searched, and names are
                // compared as exact text.
                setFiles = folder.findChildFiles(juce::File::findFiles, false, "*");
                setListed = true;
            }
            for (const auto& f : setFiles)
                if (f.getFileName() == out.name)
                    file = f;
        }
        // A name that is not plain, or has no matching file, fails the same way as a missing file.
        if (file == juce::File() || ! file.existsAsFile())
        {
            out.code = -3;
            return out;
        }
        juce::FileInputStream dataIn(file);
        StoppableStream stoppable(dataIn, shouldStop);
        const auto digest = juce::MD5(stoppable).toHexString();
        if (stoppable.stopped)
        {
            out.code = 0;
            return out;
        }
        if (digest.toStdString() != expected)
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
    // The worker thread's exit request serves as the stop test, so signalThreadShouldExit ends a
    // check already running.
    result = check(listFile, [this] { return threadShouldExit(); });
    finished = true;
}

Md5ListCheck::Outcome Md5ListCheck::run(const juce::File& list, TransferMonitor* monitor)
{
    // Any earlier check still running is stopped and joined before this object's fields are
    // reused.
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
    // 0 from the monitor is treated as a cancel: the thread is told to exit and joined, and
    // whatever it stored in result is ignored.
    if (code == 0)
    {
        monitor->hide();
        signalThreadShouldExit();
        stopThread(-1);
        out.code = 0;
    }
    else
    {
        // result is read only after the thread was joined, so the value written on the worker
        // thread is complete.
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
