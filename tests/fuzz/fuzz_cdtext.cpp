// CD-TEXT import: CDItem::importCDText on a file holding the input, into a
// project of three tracks (the second with an index point); then the same
// bytes as a disc's lead-in packs through the codec's decoder (the copy's
// reading).
#include "FuzzSupport.h"
#include "model/CDItem.h"
#include "model/CDTextCodec.h"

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

    const auto blocks = CDTextCodec::decodeLeadIn(data, size);
    if (const auto* block = CDTextCodec::chooseLeadInBlock(blocks))
        for (const auto& [type, tracks] : block->texts)
            for (const auto& [track, text] : tracks)
                if (track < 0 || track > 99 || text.size() > (size_t) CDTextCodec::maxLeadInChars)
                    __builtin_trap();

    CDTextCodec::Bytes packs;
    std::string reason;
    if (CDTextCodec::fileLeadInPacks(data, size, packs, reason)
        && (packs.empty() || packs.size() % CDTextCodec::packSize != 0 || packs.size() > size
            || packs.size() > (size_t) CDTextCodec::maxBlocks * CDTextCodec::maxPacks * CDTextCodec::packSize))
        __builtin_trap();
    return 0;
}
