#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "DiscToc.h"

namespace disckit
{
// What a reader needs from a loaded disc: the table of contents, the Q
// sub-channel at a block, the codes, the raw CD-TEXT packs and the audio.
// A real drive answers through libcdio; the virtual recorder answers through
// libcdio on its cue sheet and from its manifest.
class DiscMedium
{
public:
    // Kind of the last failure: 0 none, 1 an operating-system error
    // (systemError holds errno), 2 the drive's sense data (sense = 0xKKAAQQ).
    struct Failure
    {
        int kind = 0;
        int systemError = 0;
        int sense = 0;
        int lba = -1;  // the block that failed, when a read failed
        std::string detail;  // what exactly was refused ("line 3: ..."), or empty
    };

    virtual ~DiscMedium() = default;

    virtual bool readToc(DiscToc& toc) = 0;
    // The ADR 1 frame at (or next to) the block. False when the drive
    // returns none.
    virtual bool readSubQ(int lba, SubQ& q) = 0;
    // 13 characters, or empty when the disc carries none.
    virtual bool readMcn(std::string& mcn) = 0;
    virtual bool readIsrc(int track, std::string& isrc) = 0;
    // The packs without a header; false when the disc has no CD-TEXT.
    virtual bool readCDTextPacks(std::vector<uint8_t>& packs) = 0;
    virtual bool cdTextSupported() = 0;
    // count blocks of 2352 bytes from lba into out. On a failure
    // lastFailure().lba names the first block that could not be read.
    virtual bool readAudio(int lba, int count, uint8_t* out) = 0;

    const Failure& lastFailure() const { return failure; }
    void clearFailure() { failure = {}; }

    // Asked while a read waits (a virtual recorder a test holds): false ends
    // the wait, as the job no longer wants the read. Null: always true.
    void setKeepWaiting(std::function<bool()> ask) { keepWaiting = std::move(ask); }

protected:
    std::function<bool()> keepWaiting;
    void failSystem(int error, int lba = -1) { failure = { 1, error, 0, lba, {} }; }
    void failSense(int sense, int lba = -1, std::string detail = {}) { failure = { 2, 0, sense, lba, std::move(detail) }; }

    Failure failure;
};
}
