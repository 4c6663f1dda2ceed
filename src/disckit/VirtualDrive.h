#pragma once

#include <atomic>
#include <memory>

#include <juce_core/juce_core.h>

#include "DriveBackend.h"

namespace disckit
{
// A folder that stands for one recorder (see docs/virtual-recorder.md): its
// "drive.json" describes drive, medium and injected faults; a written disc
// lies in it as cue sheet, bin, CD-TEXT packs, cdrdao TOC, data-session
// images and a manifest.
class VirtualDrive : public DriveBackend
{
public:
    // Null when the folder is not there, or (exclusive) when the drive is
    // in use: the "inUse" fault, or another exclusive holder (a lock on the
    // folder, across processes).
    static std::unique_ptr<VirtualDrive> open(const juce::File& folder, bool exclusive);
    ~VirtualDrive() override;

    std::string description() override;
    bool canWrite() override;
    bool canRead() override;
    bool canCDText() override;
    bool canSAO() override;
    bool canTAO() override;

    MediumState medium() override;
    bool eject(bool open) override;

    bool setWriteSpeedKB(int speed) override;
    bool setReadSpeedKB(int speed) override;
    int currentWriteSpeedKB() override;
    int bufferFillBytes() override;
    int bufferCapacityBytes() override;

    Outcome erase(bool quick, WriteMonitor& monitor) override;
    Outcome writeAudio(const SessionPlan& plan, WriteMonitor& monitor) override;
    Outcome writeData(const std::string& imagePath, int startLba, bool closeDisc,
                      WriteMonitor& monitor) override;
    int64_t lastWrittenBlocks() override { return written; }

private:
    explicit VirtualDrive(const juce::File& folder);

    void removeDiscFiles() const;

    juce::File folder;
    int lockFd = -1;
    int writeSpeed = 0, readSpeed = 0;
    std::atomic<bool> writing { false };
    std::atomic<int> bufferFill { 0 };
    int64_t written = 0;
};
} // namespace disckit
