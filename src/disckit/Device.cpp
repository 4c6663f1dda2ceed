/*
 * Puts a drive back end, a virtual drive on a file or a real drive, behind the IDevice interface.
 * Medium, speed and buffer queries go straight to the back end. Session, layout, audio and CD-TEXT
 * reads go through a DiscReader built on first use. After each of those reads, takeReaderError
 * copies the reader's error codes and detail into this device. Eject and erase record their own
 * errors with setError, which clears the detail. GetErrorMessage uses the detail only for the code
 * recorded last.
 */
#include "Device.h"

#include <cstddef>
#include <cstdlib>
#include <new>

#include "DiscReader.h"
#include "ErrorText.h"
#include "ICDSession.h"
#include "ICDText.h"
#include "IDeviceCallback13.h"
#include "KitText.h"
#include "KitTypes.h"
#include "RealDrive.h"
#include "VirtualDrive.h"

namespace disckit
{
namespace
{
// Erase progress as percent for the device callback.
class EraseProgress : public WriteMonitor
{
public:
    // Percent is done over all, scaled to 100: 30 of 120 gives 25.0. Nothing is reported without a
    // callback or with a total of 0.
    explicit EraseProgress(IDeviceCallback13* c) : callback(c) {}
    void phase(Phase) override {}
    void progress(uint64_t done, uint64_t all) override
    {
        if (callback != nullptr && all > 0)
            callback->OnEraseProgress(100.0 * (double) done / (double) all);
    }
    // This monitor never asks the erase to stop.
    bool keepGoing() override { return true; }

private:
    IDeviceCallback13* callback;
};
} // namespace

// The back end is chosen by isVirtual; when it cannot be opened, for instance when it is held
// elsewhere and exclusive was asked, no Device is made and null is returned.
Device* Device::open(const DriveLocation& where, bool exclusive)
{
    std::unique_ptr<DriveBackend> backend;
    if (where.isVirtual)
        backend = VirtualDrive::open(juce::File(where.path), exclusive);
    else
        backend = RealDrive::open(where.path, exclusive);
    if (backend == nullptr)
        return nullptr;
    return new Device(std::move(backend), where, exclusive);
}

Device* Device::wrap(std::unique_ptr<DriveBackend> backend, const DriveLocation& where, bool exclusive)
{
    return backend != nullptr ? new Device(std::move(backend), where, exclusive) : nullptr;
}

// Only open and wrap call this, and both pass a non-null back end, so drive is never null in the
// methods below.
Device::Device(std::unique_ptr<DriveBackend> backend, const DriveLocation& w, bool excl)
    : drive(std::move(backend)), where(w), exclusive(excl)
{
}

Device::~Device() = default;

// Built from the location alone, not from the back end, and only on the first read call; later
// calls reuse it.
DiscReader& Device::reader()
{
    if (discReader == nullptr)
        discReader = std::make_unique<DiscReader>(DiscReader::Source { where.isVirtual, where.path });
    return *discReader;
}

void Device::GetDescription(char16_t* buffer, int size) const
{
    KitText::copy(KitText::fromUtf8(drive->description()), buffer, size);
}

char Device::GetDriveLetter() const { return where.letter; }
bool Device::GetWritePossible() const { return drive->canWrite(); }
bool Device::GetReadPossible() const { return drive->canRead(); }
bool Device::GetCDTextSupport() const { return drive->canCDText(); }

// 0 means ready; without a medium the result is SenseNoMedium.
int Device::GetMediumReady() { return drive->medium().present ? 0 : SenseNoMedium; }
bool Device::GetMediaIsCD() { return drive->medium().isCD; }
bool Device::GetMediaIsDVD() { return drive->medium().isDVD; }
int Device::GetMediaIsBlank() { return drive->medium().blank ? 1 : 0; }
uint32_t Device::GetMediaFreeSpace() { return drive->medium().freeBlocks; }
int Device::GetMediaProfile() { return drive->medium().profile; }
int Device::GetNewSessionStartAddress() { return drive->medium().nextSessionStart; }
void Device::Refresh() { drive->refresh(); }

bool Device::Eject(bool eject, bool)
{
    const bool ok = drive->eject(eject);
    // A failed eject is recorded as SenseInvalidField with no system error; success clears the
    // error.
    setError(ok ? 0 : SenseInvalidField, 0);
    return ok;
}

int Device::GetMaxWriteSpeedKB() { return drive->medium().maxWriteKB; }
int Device::GetMaxReadSpeedKB() { return drive->medium().maxReadKB; }
int Device::GetCurrentWriteSpeedKB() { return drive->currentWriteSpeedKB(); }
bool Device::SetWriteSpeedKB(int speed) { return drive->setWriteSpeedKB(speed); }
bool Device::SetReadSpeedKB(int speed) { return drive->setReadSpeedKB(speed); }
int Device::GetBufferFillBytes() { return drive->bufferFillBytes(); }
int Device::GetBufferCapacityBytes() { return drive->bufferCapacityBytes(); }

void Device::SetCallback13(IDeviceCallback13* c) { callback13 = c; }

bool Device::Erase13(int type)
{
    // Erasing needs the exclusive hold; without it SenseInUse is recorded and nothing is sent to
    // the drive.
    if (! exclusive)
    {
        setError(SenseInUse, 0);
        return false;
    }
    EraseProgress monitor(callback13);
    const auto o = drive->erase(type == EraseQuick, monitor);
    setError(o.device, o.system);
    // An outcome that failed without a device code still gets SenseInvalidField, so a failed erase
    // never leaves GetLastError at 0.
    if (! o.ok() && o.device == 0)
        setError(SenseInvalidField, 0);
    return o.ok();
}

// Clears lastDetail because the detail belongs to the reader's error; takeReaderError sets it
// again after calling this.
void Device::setError(int device, int system)
{
    lastError = device;
    lastSystemError = system;
    lastDetail.clear();
}

int Device::GetLastError() const { return lastError; }
int Device::GetLastSystemError() const { return lastSystemError; }

const char16_t* Device::GetErrorMessage(int code)
{
    message = ErrorText::forDevice(code, code == lastError ? lastDetail : std::string());
    return message.c_str();
}

void Device::SetCallback(IDeviceCallback* c) { readCallback = c; }

void Device::takeReaderError()
{
    // Runs after every reader call, successful ones included, so a good read also clears an
    // earlier error; setError must come first, since it clears lastDetail.
    setError(reader().GetLastError(), reader().GetLastSystemError());
    lastDetail = reader().GetLastErrorDetail();
}

bool Device::ReadSessionInfo(unsigned char* info16)
{
    const bool ok = reader().ReadSessionInfo(info16);
    takeReaderError();
    return ok;
}

bool Device::ReadCDSessionLayout(ICDSession** layout, int session, bool indexScan, bool fastScan,
                                 int fastScanBlocks)
{
    // A null out-pointer fails without touching the recorded error.
    if (layout == nullptr)
        return false;
    *layout = reader().ReadCDSessionLayout(session, indexScan, fastScan, fastScanBlocks, readCallback);
    takeReaderError();
    return *layout != nullptr;
}

ReadBuffer* Device::ReadCreateBuffer11(int blockSize, int blocks)
{
    // Sizes must be positive and the data at most 2^28 bytes; the product is taken in long long so
    // it cannot overflow int. 2352 × 100000 = 235200000 bytes passes, while 2352 × 200000 is
    // refused.
    if (blockSize <= 0 || blocks <= 0 || (long long) blockSize * blocks > (1 << 28))
        return nullptr;
    const std::size_t dataSize = (std::size_t) blockSize * (std::size_t) blocks;
    // Header and data share one zeroed calloc block, with the data right after the struct, so such
    // a buffer is released only through ReadDestroyBuffer11.
    void* mem = std::calloc(1, sizeof(ReadBuffer) + dataSize);
    if (mem == nullptr)
        return nullptr;
    auto* b = new (mem) ReadBuffer();
    b->blocks = blocks;
    b->dataSize = (int32_t) dataSize;
    b->blockSize = blockSize;
    return b;
}

void Device::ReadDestroyBuffer11(ReadBuffer* buffer) { std::free(buffer); }

bool Device::ReadAudioBlocks(ReadBuffer* buffer)
{
    const bool ok = reader().ReadAudioBlocks(buffer, readCallback);
    takeReaderError();
    return ok;
}

bool Device::ReadCDText(ICDText** text)
{
    const bool ok = reader().ReadCDText(text);
    takeReaderError();
    return ok;
}
} // namespace disckit
