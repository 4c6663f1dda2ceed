/*
 * Burns one data image as a session. The Set calls store the device, callback, simulation flag,
 * close flag, start address and write method. WriteImageToDisc reads them all, and the getters
 * report its last failure with an optional detail text.
 */
#pragma once

#include <string>

#include "IDataDisc.h"
#include "RefCounted.h"

namespace disckit
{
class DataDisc : public RefCounted<IDataDisc>
{
public:
    void SetDevice(IDevice* d) override { device = d; }
    void SetSimulateBurn(bool v) override { simulate = v; }
    void SetCloseDisc(bool v) override { closeDisc = v; }
    void SetCallback14(IDataDiscCallback14* c) override { callback = c; }
    void SetSessionStartAddress(int lba) override { startAddress = lba; }
    bool SetWriteMethod(int method) override;
    bool WriteImageToDisc(const char16_t* imagePath, bool dismount) override;

    int GetLastError() const override { return lastError; }
    int GetLastSystemError() const override { return lastSystemError; }
    const char16_t* GetErrorMessage(int code) override;

private:
    bool fail(int code, int system = 0, std::string why = {});

    IDevice* device = nullptr;
    IDataDiscCallback14* callback = nullptr;
    // closeDisc defaults to true and is passed to the back end's write as it stands.
    bool simulate = false, closeDisc = true;
    // -1 until SetSessionStartAddress; a negative value, or any value but the medium's next
    // session start, makes the write fail.
    int startAddress = -1;
    int writeMethod = 0;
    int lastError = 0, lastSystemError = 0;
    // Detail of lastError only; cleared at the start of each write.
    std::string detail;
    // GetErrorMessage returns a pointer into this string, valid until its next call.
    std::u16string message;
};
} // namespace disckit
