#pragma once

#include <memory>

#include <juce_core/juce_core.h>

#include "DiscMedium.h"
#include "VirtualDiscManifest.h"

typedef struct _CdIo CdIo_t;

namespace disckit
{
// The disc in a virtual recorder's folder, read as a drive reads a disc:
// TOC, codes and audio through libcdio's cue image driver on disc.cue, the
// raw CD-TEXT packs from disc.cdt, and the Q sub-channel made from the cue
// (index 0 and 1) and manifest.json (index 2 and up, sessions).
//
// drive.json may add, for reading: "readKBps" (simulated read speed, 0 or
// absent = as fast as possible), "readHold" (true: a read waits before the
// block the folder's file read.hold names while it names it, or until the
// reader no longer wants the read) and under "faults" "failReadAtBlock" (an
// LBA that cannot be read) with "readSense" (0xKKAAQQ, default 0x031100) or
// "readErrno" (0 = not given).
//
// Nothing is read from a disc whose files disagree: a drive.json or a
// manifest that is refused, a cue sheet that fails our check (libcdio's
// parser is not safe on every sheet), a bin longer than any CD, or a cue
// sheet, bin and manifest that do not end session 1 at the same block. Only
// regular files inside the folder are read (FolderFile): never a pipe, a
// device or a link leading out of it; libcdio is not called before disc.bin
// (which it reads whatever the sheet's FILE line names) and the files the
// sheet names have passed that test.
class VirtualDiscMedium : public DiscMedium
{
public:
    explicit VirtualDiscMedium(const juce::File& driveFolder);
    ~VirtualDiscMedium() override;

    bool readToc(DiscToc& toc) override;
    bool readSubQ(int lba, SubQ& q) override;
    bool readMcn(std::string& mcn) override;
    bool readIsrc(int track, std::string& isrc) override;
    bool readCDTextPacks(std::vector<uint8_t>& packs) override;
    bool cdTextSupported() override;
    bool readAudio(int lba, int count, uint8_t* out) override;

private:
    // The disc opened once, on the first read; false (with the same failure
    // every time) when it cannot be read.
    bool open();
    bool openDisc();
    void loadDriveSettings();
    // `binBytes`: the size of disc.bin.
    bool lengthsAgree(juce::int64 binBytes) const;

    juce::File folder;
    CdIo_t* cdio = nullptr;
    bool opened = false;
    Failure refusal;
    VirtualDiscManifest manifest;
    bool haveManifest = false;
    DiscToc toc;
    std::vector<int> pregaps;  // per track of the cue: INDEX 00 address, or -1

    bool driveProblem = false;
    bool trayOpen = false;
    bool noMedium = false;
    bool damaged = false;
    int readKBps = 0;
    bool readHold = false;
    int64_t failReadAtBlock = -1;
    int readSense = 0x031100;
    int readErrno = 0;
    bool cdText = true;
    double readStartMs = 0;
    juce::int64 bytesSinceStart = 0;
};
}
