// Checksum lists of sets made elsewhere: ChecksumList::parse on the input,
// then DDPSetVerifier::verify on a folder holding the input as "set.md5"
// beside a few files of a set (one named in a letter case of its own, a
// FIFO and a sub-folder among them), as "Open DDP" verifies it.
#include <sys/stat.h>

#include "FuzzSupport.h"
#include "model/ChecksumList.h"
#include "model/DDPSetFolder.h"
#include "model/DDPSetVerifier.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const auto folder = [] {
        auto f = FuzzSupport::scratch("checksum-list");
        f.getChildFile("DDPID").replaceWithText("DDP 2.00");
        f.getChildFile("IMAGE.DAT").replaceWithText("audio");
        f.getChildFile("pqdescr").replaceWithText("VVVS");
        f.getChildFile("a b.bin").replaceWithText("hello");
        ::mkfifo(f.getChildFile("PIPE").getFullPathName().toRawUTF8(), 0600);
        f.getChildFile("sub").createDirectory();
        f.getChildFile("sub").getChildFile("inner.bin").replaceWithText("inner");
        return f;
    }();
    // Every entry the parser keeps is a plain name (no separator, no control
    // character) and a digest of its kind; a list that is refused keeps none.
    const auto parsed = ChecksumList::parse("set.md5", data, size);
    for (auto& e : parsed.entries)
        if (! DDPSetFolder::isPlainName(e.fileName) || e.fileName.containsAnyOf("/\\") || e.fileName == ".."
            || e.digest.length() != (e.kind == ChecksumList::Kind::md5 ? 32 : 8))
            __builtin_trap();
    if (! parsed.ok && ! parsed.entries.empty())
        __builtin_trap();
    const auto list = folder.getChildFile("set.md5");
    FuzzSupport::writeFile(list, data, size);
    DDPSetVerifier::verify(folder, { "DDPID", "IMAGE.DAT", "PQDESCR" });
    return 0;
}
