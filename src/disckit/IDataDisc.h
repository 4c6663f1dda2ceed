#pragma once

#include "IReference.h"

namespace disckit
{
class IDataDiscCallback14;
class IDevice;

// A data-disc job: writes an ISO 9660 image as a new session, Track-At-Once.
class IDataDisc : public IReference
{
public:
    virtual void SetDevice(IDevice* device) = 0;    // no reference is taken
    virtual void SetSimulateBurn(bool simulate) = 0;
    virtual void SetCloseDisc(bool close) = 0;
    virtual void SetCallback14(IDataDiscCallback14* callback) = 0;
    // The LBA where the session's data starts; it must be the recorder's
    // next writable address (IDevice::GetNewSessionStartAddress).
    virtual void SetSessionStartAddress(int lba) = 0;
    // WriteMethodTAO; false when the recorder cannot write that way.
    virtual bool SetWriteMethod(int method) = 0;
    // Writes the image (whole 2048-byte blocks, built for the session's
    // start address); blocks until done, calling back on this thread.
    virtual bool WriteImageToDisc(const char16_t* imagePath, bool dismount) = 0;

    virtual int GetLastError() const = 0;
    virtual int GetLastSystemError() const = 0;
    virtual const char16_t* GetErrorMessage(int code) = 0;
};
} // namespace disckit
