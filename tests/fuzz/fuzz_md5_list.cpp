// MD5 list check: Md5ListCheck::check on a list holding the input, in a
// folder with a few files of a set (names with blanks and non-ASCII letters
// among them) and a sub-folder.
#include "FuzzSupport.h"
#include "upload/Md5ListCheck.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const auto folder = [] {
        auto f = FuzzSupport::scratch("md5");
        f.getChildFile("DDPID").replaceWithText("DDP 2.00");
        f.getChildFile("IMAGE.DAT").replaceWithText("audio");
        f.getChildFile("a b.bin").replaceWithText("hello");
        f.getChildFile(juce::CharPointer_UTF8("\xc3\xa9t\xc3\xa9.bin")).replaceWithText("summer");
        f.getChildFile("sub").createDirectory();
        f.getChildFile("sub").getChildFile("inner.bin").replaceWithText("inner");
        return f;
    }();
    const auto list = folder.getChildFile("MD5-Checksum.md5");
    FuzzSupport::writeFile(list, data, size);
    Md5ListCheck::check(list);
    return 0;
}
