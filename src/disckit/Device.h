/*
 * Declares the IDevice object over one DriveBackend. Objects come only from open or wrap, and each
 * owns its back end and a DiscReader made on the first read. It keeps the last device error,
 * system error and the reader's detail text. The write and erase jobs reach the back end through
 * backend() and report their device errors with setError.
 */
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "DriveBackend.h"
#include "DriveLocation.h"
#include "IDevice.h"
#include "RefCounted.h"

namespace disckit
{
class DiscReader;

class Device : public RefCounted<IDevice>
{
public:
    // A new device object for the drive, or null when it cannot be opened
    // (exclusively: when someone else holds it).
    static Device* open(const DriveLocation& where, bool exclusive);
    // A device over a given back end (tests, and the libburn pseudo-drives).
    static Device* wrap(std::unique_ptr<DriveBackend> backend, const DriveLocation& where, bool exclusive);

    void GetDescription(char16_t* buffer, int size) const override;
    char GetDriveLetter() const override;
    bool GetWritePossible() const override;
    bool GetReadPossible() const override;
    bool GetCDTextSupport() const override;

    int GetMediumReady() override;
    bool GetMediaIsCD() override;
    bool GetMediaIsDVD() override;
    int GetMediaIsBlank() override;
    uint32_t GetMediaFreeSpace() override;
    int GetMediaProfile() override;
    int GetNewSessionStartAddress() override;
    void Refresh() override;

    bool Eject(bool eject, bool unlock) override;

    int GetMaxWriteSpeedKB() override;
    int GetMaxReadSpeedKB() override;
    int GetCurrentWriteSpeedKB() override;
    bool SetWriteSpeedKB(int speed) override;
    bool SetReadSpeedKB(int speed) override;
    int GetBufferFillBytes() override;
    int GetBufferCapacityBytes() override;

    void SetCallback13(IDeviceCallback13* callback) override;
    bool Erase13(int type) override;

    int GetLastError() const override;
    int GetLastSystemError() const override;
    const char16_t* GetErrorMessage(int code) override;

    void SetCallback(IDeviceCallback* callback) override;
    bool ReadSessionInfo(unsigned char* info16) override;
    bool ReadCDSessionLayout(ICDSession** layout, int session, bool indexScan, bool fastScan,
                             int fastScanBlocks) override;
    ReadBuffer* ReadCreateBuffer11(int blockSize, int blocks) override;
    void ReadDestroyBuffer11(ReadBuffer* buffer) override;
    bool ReadAudioBlocks(ReadBuffer* buffer) override;
    bool ReadCDText(ICDText** text) override;

    // For the jobs.
    DriveBackend& backend() { return *drive; }
    // Erase13 and DataDisc's write both refuse to work without the exclusive hold.
    bool isExclusive() const { return exclusive; }
    const DriveLocation& location() const { return where; }
    // Keeps a write's device error for GetLastError / GetLastSystemError.
    void setError(int device, int system);

private:
    // Private, so every Device comes from open or wrap, which return null rather than a Device
    // without a back end.
    Device(std::unique_ptr<DriveBackend> backend, const DriveLocation& where, bool exclusive);
    ~Device() override;

    // Copies the reader's error codes and detail into this device after each read call.
    void takeReaderError();
    DiscReader& reader();

    // Never null once constructed; the methods dereference it without a check.
    std::unique_ptr<DriveBackend> drive;
    DriveLocation where;
    bool exclusive;
    std::unique_ptr<DiscReader> discReader;
    IDeviceCallback13* callback13 = nullptr;
    IDeviceCallback* readCallback = nullptr;
    // Atomic, so the codes can be read while another thread records them; lastDetail has no such
    // guard.
    std::atomic<int> lastError { 0 }, lastSystemError { 0 };
    std::string lastDetail;  // of lastError, from the reader; the reading thread's alone
    std::u16string message;
};
} // namespace disckit
