#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "BurnApi.h"
#include "DriveBackend.h"

namespace disckit
{
// A real drive. Opened exclusively it is grabbed by libburn, which writes,
// erases, moves the tray and tells the medium state; opened without
// exclusive access nothing holds it, and libcdio answers the queries (so
// a drive can be listed and read while another program uses it). Also
// takes libburn's "stdio:" pseudo-drives (a file standing for a medium).
class RealDrive : public DriveBackend
{
public:
    // Null when the drive cannot be opened (exclusively: cannot be grabbed).
    static std::unique_ptr<RealDrive> open(const std::string& path, bool exclusive);
    static std::unique_ptr<RealDrive> open(const BurnApi& api, const std::string& path, bool exclusive);
    ~RealDrive() override;

    std::string description() override;
    bool canWrite() override;
    bool canRead() override;
    bool canCDText() override;
    bool canSAO() override;
    bool canTAO() override;

    MediumState medium() override;
    void refresh() override;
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

    // How often a running job polls libburn (tests with a fake set 0).
    std::chrono::milliseconds pollInterval { 100 };

private:
    RealDrive(const BurnApi& api, const std::string& path, bool exclusive);

    bool isPseudoDrive() const;
    void dropMessages();
    // The failure libburn reported for the job that just ended.
    Outcome failureFromMessages(const std::string& fallback);
    // Runs a started libburn job to its end: progress, cancel on request.
    bool follow(WriteMonitor& monitor, const std::atomic<uint64_t>& consumed, uint64_t blockSize,
                uint64_t totalBlocks, bool erasing);
    Outcome runJob(BurnApi::opts* opts, BurnApi::disc* disc, WriteMonitor& monitor,
                   const std::atomic<uint64_t>& consumed, uint64_t blockBytes, uint64_t totalBlocks,
                   uint64_t progressUnit);
    MediumState cdioMedium();

    const BurnApi& api;
    std::string path;
    bool exclusive;
    burn::burn_drive_info* info = nullptr;
    burn::burn_drive* drive = nullptr;
    bool grabbed = false;
    int writeSpeed = 0, readSpeed = 0;
    std::atomic<int> bufferFill { 0 }, bufferCapacity { 0 }, currentSpeed { 0 };
    int64_t written = 0;
};
} // namespace disckit
