// CD-TEXT import: CDItem::importCDText on a file holding the input, into a
// project of three tracks (the second with an index point).
#include "FuzzSupport.h"
#include "model/CDItem.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CDItem project;
    static const auto file = FuzzSupport::scratch("cdtext").getChildFile("CDTEXT.BIN");
    project.reset();
    for (int track = 1; track <= 3; ++track)
        for (int index = 1; index <= (track == 2 ? 2 : 1); ++index)
        {
            auto row = makeIndexItem();
            row->track = track;
            row->index = index;
            row->length = CDDuration(300);
            project.items.add(row);
        }
    FuzzSupport::writeFile(file, data, size);
    project.importCDText(file.getFullPathName(), FuzzSupport::prompter());
    project.reset();
    return 0;
}
