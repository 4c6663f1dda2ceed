#pragma once

#include <cstdint>
#include <string>

namespace disckit
{
struct SessionPlan;

// The state of a drive's medium as the device queries report it.
struct MediumState
{
    bool trayOpen = false;
    bool present = false;          // a medium is loaded and ready
    int profile = 0;               // MMC profile, 0 without a medium
    bool isCD = false, isDVD = false;
    bool blank = false;
    bool appendable = false;       // a session may follow
    bool erasable = false;
    uint32_t freeBlocks = 0;
    int nextSessionStart = -1;     // LBA where the next session's data starts
    int maxWriteKB = 0, maxReadKB = 0;
};

// What a write or erase reports back: a job code (ErrorCode: ErrorNone,
// ErrorSystem, the layer's own codes, or deviceError for a drive error),
// the drive's code (1 or sense 0xKKAAQQ) and the operating-system error.
struct Outcome
{
    static constexpr int deviceError = -1;

    int job = 0;
    int device = 0;
    int system = 0;
    std::string detail;            // the drive's own words, when any

    bool ok() const { return job == 0; }
    static Outcome fine() { return {}; }
    static Outcome code(int job, std::string why = {}) { Outcome o; o.job = job; o.detail = std::move(why); return o; }
    static Outcome sense(int sense, std::string why = {}) { Outcome o; o.job = deviceError; o.device = sense; o.detail = std::move(why); return o; }
    static Outcome os(int error, std::string why = {}) { Outcome o; o.job = deviceError; o.device = 1; o.system = error; o.detail = std::move(why); return o; }
};

// The progress of a write or erase, reported on the thread that started it.
class WriteMonitor
{
public:
    enum Phase { preparing, leadIn, writing, leadOut };

    virtual ~WriteMonitor() = default;
    virtual void phase(Phase p) = 0;
    // Audio: blocks written of all blocks; data: bytes of all bytes; erase:
    // done of all as a fraction.
    virtual void progress(uint64_t done, uint64_t all) = 0;
    // False: stop as soon as possible.
    virtual bool keepGoing() = 0;
};

// One drive behind a device object: a real drive through libburn and
// libcdio, or a virtual recorder folder. The device and the jobs do the
// interface's bookkeeping; a back end only talks to its drive.
class DriveBackend
{
public:
    virtual ~DriveBackend() = default;

    virtual std::string description() = 0;
    virtual bool canWrite() = 0;
    virtual bool canRead() = 0;
    virtual bool canCDText() = 0;
    virtual bool canSAO() = 0;
    virtual bool canTAO() = 0;

    virtual MediumState medium() = 0;
    virtual void refresh() {}
    virtual bool eject(bool open) = 0;

    virtual bool setWriteSpeedKB(int speed) = 0;
    virtual bool setReadSpeedKB(int speed) = 0;
    virtual int currentWriteSpeedKB() = 0;
    virtual int bufferFillBytes() = 0;
    virtual int bufferCapacityBytes() = 0;

    virtual Outcome erase(bool quick, WriteMonitor& monitor) = 0;
    // Writes an audio session Session-At-Once. Blocks until done.
    virtual Outcome writeAudio(const SessionPlan& plan, WriteMonitor& monitor) = 0;
    // Writes an image of whole 2048-byte blocks as a Track-At-Once data
    // session starting at `startLba`.
    virtual Outcome writeData(const std::string& imagePath, int startLba, bool closeDisc,
                              WriteMonitor& monitor) = 0;
    // The blocks the drive took in the last write, measured after it ended
    // (not taken from the drive's own report of success).
    virtual int64_t lastWrittenBlocks() = 0;
};
} // namespace disckit
