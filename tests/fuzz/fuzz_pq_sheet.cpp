// The PQ sheet's reading of a set's folder: PQSheet::fromProject, as
// --pq-sheet and "PQ Sheet..." call it, on a folder holding the input's
// checksum list and CD-TEXT file beside a few files of a set (a FIFO and a
// sub-folder among them).
//
// Input: the checksum list (as "MD5-Checksum.md5"), then the CD-TEXT stream,
// separated by FuzzSupport::separator. An optional third part's first byte
// says where the sheet finds the CD-TEXT: 'p' the project's own stream (a set
// made elsewhere), 'f' a FIFO named CDTEXT.BIN, 'z' a cdtext.bin linked to
// /dev/zero (neither may hold the sheet or grow it), anything else the
// folder's CDTEXT.BIN holding the stream.
#include <sys/stat.h>

#include "FuzzSupport.h"
#include "model/CDItem.h"
#include "report/PQSheet.h"
#include "support/ProjectRows.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CDItem project;
    static const bool made = [] {
        ProjectRows::append(project, 1, 1, 400)->title = "One";
        ProjectRows::append(project, 2, 0, 150);
        ProjectRows::append(project, 2, 1, 300)->isrc = "DEA123400002";
        return true;
    }();
    juce::ignoreUnused(made);

    auto parts = FuzzSupport::split(data, size, FuzzSupport::separator);
    parts.resize(std::max<size_t>(parts.size(), 3));
    const char where = parts[2].empty() ? 'c' : parts[2][0];

    const auto folder = FuzzSupport::scratch("pq-sheet");
    folder.getChildFile("DDPID").replaceWithText("DDP 2.00");
    folder.getChildFile("IMAGE.DAT").replaceWithText("audio");
    folder.getChildFile("a b.bin").replaceWithText("hello");
    ::mkfifo(folder.getChildFile("PIPE").getFullPathName().toRawUTF8(), 0600);
    folder.getChildFile("sub").createDirectory();
    const auto& list = parts[0];
    FuzzSupport::writeFile(folder.getChildFile("MD5-Checksum.md5"), reinterpret_cast<const uint8_t*>(list.data()),
                           list.size());
    const auto& cdText = parts[1];
    if (where == 'f')
        ::mkfifo(folder.getChildFile("CDTEXT.BIN").getFullPathName().toRawUTF8(), 0600);
    else if (where == 'z')
        juce::File("/dev/zero").createSymbolicLink(folder.getChildFile("cdtext.bin"), true);
    else if (where != 'p')
        FuzzSupport::writeFile(folder.getChildFile("CDTEXT.BIN"), reinterpret_cast<const uint8_t*>(cdText.data()),
                               cdText.size());

    project.originalCDText.reset();
    if (where == 'p')
        project.originalCDText.append(cdText.data(), cdText.size());
    const auto sheet = PQSheet::fromProject(project, folder, "fuzz");
    // Nothing but the input names files: at most the list's lines and the folder's entries.
    if (sheet.files.size() > 1000 + 16 || sheet.textBlocks.size() > 8)
        __builtin_trap();
    return 0;
}
