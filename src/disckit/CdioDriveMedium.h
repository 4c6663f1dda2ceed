#pragma once

#include <string>

#include "DiscMedium.h"

typedef struct _CdIo CdIo_t;
typedef struct cdrom_drive_s cdrom_drive_t;
typedef struct cdrom_paranoia_s cdrom_paranoia_t;

namespace disckit
{
// A disc in a real drive, read through libcdio: the full TOC with its
// sessions (READ TOC format 2), the Q sub-channel (READ CD with formatted Q),
// MCN and ISRC (READ SUB-CHANNEL), the raw CD-TEXT packs, and the audio
// through cd-paranoia, which re-reads and verifies; a block that stays
// unreadable after its retries fails the read with its address.
class CdioDriveMedium : public DiscMedium
{
public:
    explicit CdioDriveMedium(std::string device);
    ~CdioDriveMedium() override;

    bool readToc(DiscToc& toc) override;
    bool readSubQ(int lba, SubQ& q) override;
    bool readMcn(std::string& mcn) override;
    bool readIsrc(int track, std::string& isrc) override;
    bool readCDTextPacks(std::vector<uint8_t>& packs) override;
    bool cdTextSupported() override;
    bool readAudio(int lba, int count, uint8_t* out) override;

    // Retries of one block before the read fails.
    int maxRetries = 20;

private:
    bool open();
    void failFromDrive(int lba = -1);
    bool readFullToc(DiscToc& toc);
    bool readPlainToc(DiscToc& toc);

    std::string device;
    CdIo_t* cdio = nullptr;
    cdrom_drive_t* cdda = nullptr;
    cdrom_paranoia_t* paranoia = nullptr;
    int nextParanoiaLba = -1;
};
}
