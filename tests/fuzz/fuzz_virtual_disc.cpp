// Reading a virtual recorder's disc: the manifest (index points, sessions),
// the CD-TEXT pack file, the cue sheet and the drive's settings are outside
// input. The input holds manifest.json and disc.cdt (split at
// FuzzSupport::separator; an empty manifest stands for none), then
// optionally the cue sheet after a line "=====disc.cue" and drive.json
// after a line "=====drive.json"; without them a fixed cue sheet of three
// tracks and a fixed drive.json stand beside a fixed bin. The reader takes the session information, the layout with
// its index scan, the CD-TEXT, and a few audio blocks; the drive answers
// its medium queries (the next session's address comes from the manifest).
#include <vector>

#include "FuzzSupport.h"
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
