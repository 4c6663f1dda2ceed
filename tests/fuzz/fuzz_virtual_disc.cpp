// Reading a virtual recorder's disc: the manifest (index points, sessions),
// the CD-TEXT pack file, the cue sheet and the drive's settings are outside
// input. The input holds manifest.json and disc.cdt (split at
// FuzzSupport::separator; an empty manifest stands for none), then
// optionally the cue sheet after a line "=====disc.cue" and drive.json
// after a line "=====drive.json"; without them a fixed cue sheet of three
// tracks and a fixed drive.json stand beside a fixed bin. The reader takes the session information, the layout with
// its index scan, the CD-TEXT, and a few audio blocks; the drive answers
// its medium queries (the next session's address comes from the manifest).
//
// Every cue sheet our check passes is also put to libcdio directly: its
// parser must accept it, and the disc it opens must start at track 1 with
// as many tracks as the check counted. Where the two read a sheet apart the
// target aborts, so a sheet the check reads otherwise than libcdio is a
// finding even when libcdio does not fault on it.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <cdio/cdio.h>
#include <cdio/logging.h>

#include "FuzzSupport.h"
#include "disckit/CueSheetCheck.h"
#include "disckit/DiscReader.h"
#include "disckit/ICDSession.h"
#include "disckit/ICDText.h"
#include "disckit/KitTypes.h"
#include "disckit/ReadBuffer.h"
#include "disckit/VirtualDrive.h"

namespace
{
const char* const fixedCue = "CATALOG 4006381333931\nCDTEXTFILE \"disc.cdt\"\nFILE \"disc.bin\" BINARY\n"
                             "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                             "  TRACK 02 AUDIO\n    ISRC USABC2400002\n    INDEX 00 00:00:50\n    INDEX 01 00:00:60\n"
                             "  TRACK 03 AUDIO\n    INDEX 01 00:02:00\n";
const char* const fixedDrive = "{\"read\": true, \"cdtext\": true, \"tray\": \"closed\","
                               " \"medium\": {\"kind\": \"cd-rom\", \"state\": \"closed\"}}";

void quietLog(cdio_log_level_t, const char*) {}

[[noreturn]] void readsApart(const char* what, int ours, int theirs)
{
    std::fprintf(stderr, "cue sheet check and libcdio read the sheet apart: %s (check %d, libcdio %d)\n", what, ours,
                 theirs);
    std::abort();
}

// The oracle: libcdio reads a sheet the check passes as the check does.
void compareWithLibcdio(const juce::File& folder)
{
    const auto cue = folder.getChildFile("disc.cue");
    int tracks = 0;
    if (! disckit::CueSheetCheck::checkFile(cue, &tracks).empty())
        return;
    const std::string path = cue.getFullPathName().toStdString();
    // Its parser on its own (no tables filled, no file opened).
    char* bin = cdio_is_cuefile(path.c_str());
    if (bin == nullptr)
        readsApart("libcdio refuses the sheet", 1, 0);
    std::free(bin);
    // The check has refused a CD-TEXT file under 5 bytes, whatever its name
    // (libcdio leaks on one). libcdio may still refuse the disc for a file
    // the sheet names; the sheet itself has passed its parser above.
    if (CdIo_t* cdio = cdio_open_cue(path.c_str()))
    {
        const int first = cdio_get_first_track_num(cdio);
        const int count = cdio_get_num_tracks(cdio);
        cdio_destroy(cdio);
        if (first != 1)
            readsApart("first track", 1, first);
        if (count != tracks)
            readsApart("number of tracks", tracks, count);
    }
}

// Cuts the part after `marker` off the end of `text`; false without one.
bool takeTail(std::string& text, const std::string& marker, std::string& tail)
{
    const auto at = text.rfind(marker);
    if (at == std::string::npos)
        return false;
    tail = text.substr(at + marker.size());
    text.erase(at);
    return true;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::initialise();
    cdio_log_set_handler(quietLog);
    const auto folder = FuzzSupport::scratch("virtual-disc");
    std::vector<char> bin(3 * 60 * 2352, 1);
    folder.getChildFile("disc.bin").replaceWithData(bin.data(), bin.size());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto folder = FuzzSupport::scratch("virtual-disc", false);
    std::string input((const char*) data, size);
    std::string cue = fixedCue, drive = fixedDrive;
    takeTail(input, "\n=====drive.json\n", drive);
    takeTail(input, "\n=====disc.cue\n", cue);
    const auto parts = FuzzSupport::split((const uint8_t*) input.data(), input.size(), FuzzSupport::separator);
    const std::string manifest = parts.empty() ? std::string() : parts[0];
    const std::string packs = parts.size() > 1 ? parts[1] : std::string();
    // No manifest at all (a disc laid down by hand) when the input gives none.
    if (manifest.empty())
        folder.getChildFile("manifest.json").deleteFile();
    else
        FuzzSupport::writeFile(folder.getChildFile("manifest.json"), (const uint8_t*) manifest.data(), manifest.size());
    FuzzSupport::writeFile(folder.getChildFile("disc.cdt"), (const uint8_t*) packs.data(), packs.size());
    FuzzSupport::writeFile(folder.getChildFile("disc.cue"), (const uint8_t*) cue.data(), cue.size());
    FuzzSupport::writeFile(folder.getChildFile("drive.json"), (const uint8_t*) drive.data(), drive.size());

    compareWithLibcdio(folder);

    if (auto recorder = disckit::VirtualDrive::open(folder, false))
    {
        (void) recorder->medium();
        (void) recorder->bufferCapacityBytes();
    }

    disckit::DiscReader reader({ true, folder.getFullPathName().toStdString() });
    unsigned char info[16];
    if (reader.ReadSessionInfo(info))
        for (int session = info[2]; session <= info[3] && session <= 3; ++session)
            if (auto* layout = reader.ReadCDSessionLayout(session, true, false, 600, nullptr))
                layout->Release();

    disckit::ICDText* text = nullptr;
    if (reader.ReadCDText(&text) && text != nullptr)
    {
        for (int type = 0x80; type <= 0x8F; ++type)
            for (int track = 0; track <= 99; ++track)
                (void) text->GetItem(type, track);
        text->Release();
    }

    std::vector<unsigned char> mem(sizeof(disckit::ReadBuffer) + 26 * 2352);
    auto* record = reinterpret_cast<disckit::ReadBuffer*>(mem.data());
    *record = {};
    record->dataSize = 26 * 2352;
    record->blockSize = 2352;
    record->firstAddress = 170;
    record->blocks = 26;
    reader.ReadAudioBlocks(record);
    return 0;
}
