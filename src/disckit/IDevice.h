#pragma once

#include <cstdint>

#include "IReference.h"
#include "ReadBuffer.h"

namespace disckit
{
class ICDSession;
class ICDText;
class IDeviceCallback;
class IDeviceCallback13;

// One drive: a real one (libburn / libcdio) or a virtual recorder folder.
// Writing and erasing need a device opened exclusively
// (IDeviceEnum::GetItem(index, true)); the queries work either way.
class IDevice : public IReference
{
public:
    // --- identity and capabilities
    // The drive's name, zero-terminated, cut to `size` units.
    virtual void GetDescription(char16_t* buffer, int size) const = 0;
    // One character naming the drive: '0'..'9' for the real drive /dev/srN,
    // 'A'.. for the virtual recorders in the order they were listed.
    virtual char GetDriveLetter() const = 0;
    virtual bool GetWritePossible() const = 0;
    virtual bool GetReadPossible() const = 0;
    virtual bool GetCDTextSupport() const = 0;

    // --- medium
    // 0 when a medium is loaded and ready, otherwise a sense code (not 0).
    virtual int GetMediumReady() = 0;
    virtual bool GetMediaIsCD() = 0;
    virtual bool GetMediaIsDVD() = 0;
    // 1 when the medium is blank (and writable), otherwise 0.
    virtual int GetMediaIsBlank() = 0;
    // Free blocks (75 a second); 0 without a writable medium.
    virtual uint32_t GetMediaFreeSpace() = 0;
    // MMC profile: 0x08 CD-ROM, 0x09 CD-R, 0x0A CD-RW, 0x10.. DVD, 0 none.
    virtual int GetMediaProfile() = 0;
    // Logical block address where the next session's data starts; -1 when
    // no session can follow.
    virtual int GetNewSessionStartAddress() = 0;
    // Reads the drive and medium state again.
    virtual void Refresh() = 0;

    // --- tray: (true, true) opens it, (false, true) closes it
    virtual bool Eject(bool eject, bool unlock) = 0;

    // --- speeds (KB/s, 1 KB = 1000 bytes; 1x CD = 176.4) and buffer
    virtual int GetMaxWriteSpeedKB() = 0;
    virtual int GetMaxReadSpeedKB() = 0;
    virtual int GetCurrentWriteSpeedKB() = 0;
    virtual bool SetWriteSpeedKB(int speed) = 0;
    virtual bool SetReadSpeedKB(int speed) = 0;
    virtual int GetBufferFillBytes() = 0;
    virtual int GetBufferCapacityBytes() = 0;

    // --- erase (CD-RW): type EraseType; true when done
    virtual void SetCallback13(IDeviceCallback13* callback) = 0;
    virtual bool Erase13(int type) = 0;

    // --- errors of the last operation: 0, 1 (system error) or sense 0xKKAAQQ
    virtual int GetLastError() const = 0;
    virtual int GetLastSystemError() const = 0;
    // The text of a device error code (valid until the next call).
    virtual const char16_t* GetErrorMessage(int code) = 0;

    // --- reading
    virtual void SetCallback(IDeviceCallback* callback) = 0;
    // The MMC READ TOC session information response (16 bytes).
    virtual bool ReadSessionInfo(unsigned char* info16) = 0;
    // A new layout object (one reference) of session `session` (1-based),
    // null on failure.
    virtual bool ReadCDSessionLayout(ICDSession** layout, int session, bool indexScan,
                                     bool fastScan, int fastScanBlocks) = 0;
    // A record for `blocks` blocks of `blockSize` bytes; free it with ReadDestroyBuffer11.
    virtual ReadBuffer* ReadCreateBuffer11(int blockSize, int blocks) = 0;
    virtual void ReadDestroyBuffer11(ReadBuffer* buffer) = 0;
    virtual bool ReadAudioBlocks(ReadBuffer* buffer) = 0;
    // A new CD-TEXT object (one reference) when the disc has CD-TEXT.
    virtual bool ReadCDText(ICDText** text) = 0;
};
} // namespace disckit
