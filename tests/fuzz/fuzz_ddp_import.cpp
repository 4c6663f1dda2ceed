// DDP set import: CDItem::importDDP on a set made from the input.
//
// Input: the plain texts of DDPID, DDPMS, PQDESCR and CDTEXT.BIN, then a
// part of the data image, separated by FuzzSupport::separator. The control
// files are enciphered with the run's cipher as the writer leaves them. Every
// image stream that DDPMS names is made as a file of the length it declares
// (zeros, up to 4 MiB), so the reader gets past the length checks to the PQ
// entries and the data session. The data image's part starts at its first
// byte, or, when it begins with a line "@<blocks>", that many 2,048-byte
// blocks in: past the data track's pause to its ISO 9660 volume, whose
// descriptor the reader looks for where the track begins.
//
// A sixth part switches to a set of another writer: its first line names the
// letter case of the files ("lower", "upper" or "as-is"); the control files
// stay plain, the PQ descriptor and CD-TEXT stream are written under the
// names DDPMS gives them (any case), and the set is opened as "Open DDP" does
// (DDPSetLoader: read, verify against a list of the sixth part's further
// lines, fill a project).
#include <memory>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "FuzzSupport.h"
#include "app/RunKey.h"
#include "model/CDItem.h"
#include "model/ControlFileCipher.h"
#include "model/DDPSetLoader.h"

namespace
{
void putControlFile(const juce::BlowFish& cipher, const juce::File& file, std::string text)
{
    ControlFileCipher::encipher(cipher, text.data(), text.size());
    FuzzSupport::writeFile(file, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// The image files DDPMS names, as a set on disk would hold them.
void makeImages(const juce::File& folder, const std::string& ms, const std::string& dataHead)
{
    constexpr juce::int64 largest = 4 * 1024 * 1024;
    for (size_t at = 0; at + 128 <= ms.size() && at < 128 * 8; at += 128)
    {
        if (ms.compare(at + 30, 8, "        ") != 0)
            continue;
        const auto name = juce::String(ms.data() + at + 74, 17).trim();
        if (name.isEmpty() || name.containsAnyOf("/\\") || name == "." || name == ".." || ! name.containsOnly(
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-"))
            continue;
        const auto frames = juce::String(ms.data() + at + 14, 8).trim().getLargeIntValue();
        const bool data = ms.compare(at + 38, 2, "10") == 0;
        const char ssm = ms[at + 40];
        const int block = ! data ? 2352 : ssm == '0' ? 2048 : ssm == '1' ? 2332 : ssm == '2' ? 2336 : ssm == '3' ? 2340 : 2352;
        const juce::int64 bytes = juce::jlimit((juce::int64) 0, largest, frames * block);
        const auto path = folder.getChildFile(name).getFullPathName();
        // "@<blocks>\n": where the part goes; before it a hole of zeros.
        juce::int64 where = 0;
        size_t skip = 0;
        if (data && dataHead.size() > 1 && dataHead[0] == '@')
        {
            const auto end = dataHead.find('\n');
            if (end != std::string::npos && end <= 8)
            {
                where = juce::jlimit((juce::int64) 0, largest, (juce::int64) std::atoll(dataHead.c_str() + 1) * 2048);
                skip = end + 1;
            }
        }
        const size_t part = data ? dataHead.size() - skip : 0;
        const auto head = (size_t) juce::jlimit((juce::int64) 0, (juce::int64) part, bytes - where);
        FuzzSupport::writeFile(folder.getChildFile(name), nullptr, 0);
        if (truncate(path.toRawUTF8(), bytes) != 0)
            continue;
        if (head > 0)
        {
            const int fd = ::open(path.toRawUTF8(), O_WRONLY | O_CLOEXEC);
            if (fd >= 0)
            {
                const auto written = ::pwrite(fd, dataHead.data() + skip, head, (off_t) where);
                juce::ignoreUnused(written);
                ::close(fd);
            }
        }
    }
}

// The name DDPMS gives the stream of that SUB, when it is a plain name.
juce::String streamName(const std::string& ms, const char* sub)
{
    for (size_t at = 0; at + 128 <= ms.size() && at < 128 * 8; at += 128)
        if (ms.compare(at + 30, 8, sub) == 0)
        {
            const auto name = juce::String(ms.data() + at + 74, 17).trim();
            if (name.isNotEmpty() && ! name.containsAnyOf("/\\") && name != "." && name != ".."
                && name.containsOnly("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-"))
                return name;
        }
    return {};
}

juce::String cased(const juce::String& name, const std::string& rule)
{
    return rule == "lower" ? name.toLowerCase() : rule == "upper" ? name.toUpperCase() : name;
}

void openForeignSet(std::vector<std::string>& parts)
{
    static CDItem foreign;
    const auto folder = FuzzSupport::scratch("ddp-foreign");
    const auto& extra = parts[5];
    const auto rule = extra.substr(0, extra.find('\n'));
    auto put = [&](const juce::String& name, const std::string& text) {
        if (name.isNotEmpty())
            FuzzSupport::writeFile(folder.getChildFile(name), reinterpret_cast<const uint8_t*>(text.data()), text.size());
    };
    put(cased("DDPID", rule), parts[0]);
    put(cased("DDPMS", rule), parts[1]);
    put(cased(streamName(parts[1], "PQ DESCR"), rule), parts[2]);
    put(cased(streamName(parts[1], "CDTEXT  "), rule), parts[3]);
    makeImages(folder, parts[1], parts[4]);
    if (extra.find('\n') != std::string::npos)
        put("list.md5", extra.substr(extra.find('\n') + 1));

    foreign.reset();
    DDPSetLoader::load(folder, foreign);
    foreign.reset();
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const auto cipher = RunKey::makeCipher("f00dcafe");
    static CDItem project;

    auto parts = FuzzSupport::split(data, size, FuzzSupport::separator);
    if (parts.size() >= 6)
    {
        openForeignSet(parts);
        return 0;
    }
    parts.resize(std::max<size_t>(parts.size(), 5));
    const auto folder = FuzzSupport::scratch("ddp");
    putControlFile(*cipher, folder.getChildFile("DDPID"), parts[0]);
    putControlFile(*cipher, folder.getChildFile("DDPMS"), parts[1]);
    putControlFile(*cipher, folder.getChildFile("PQDESCR"), parts[2]);
    FuzzSupport::writeFile(folder.getChildFile("CDTEXT.BIN"), reinterpret_cast<const uint8_t*>(parts[3].data()),
                           parts[3].size());
    makeImages(folder, parts[1], parts[4]);

    project.reset();
    project.importDDP(folder, cipher.get(), FuzzSupport::prompter());
    project.reset();
    return 0;
}
