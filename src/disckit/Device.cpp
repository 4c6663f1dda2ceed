#include "Device.h"

#include <cstddef>

#include <cstdlib>
#include <new>

#include "DiscReader.h"
#include "ErrorText.h"
#include "ICDSession.h"
#include "ICDText.h"
#include "KitTypes.h"

namespace disckit
{
Device* Device::open(const DriveLocation& where, bool exclusive)
{
    return new Device(where, exclusive);
}

Device::Device(const DriveLocation& where, bool excl)
    : location(where), exclusive(excl),
      reader(std::make_unique<DiscReader>(DiscReader::Source { where.isVirtual, where.path }))
{
}

Device::~Device() = default;

void Device::GetDescription(char16_t* buffer, int size) const
{
    if (buffer == nullptr || size <= 0)
        return;
    int i = 0;
    for (; i < size - 1 && i < (int) location.path.size(); ++i)
        buffer[i] = (char16_t) (unsigned char) location.path[(std::size_t) i];
    buffer[i] = 0;
}

char Device::GetDriveLetter() const { return location.letter; }
bool Device::GetWritePossible() const { return false; }
bool Device::GetReadPossible() const { return false; }
bool Device::GetCDTextSupport() const { return false; }

int Device::GetMediumReady() { return SenseNoMedium; }
bool Device::GetMediaIsCD() { return false; }
bool Device::GetMediaIsDVD() { return false; }
int Device::GetMediaIsBlank() { return -1; }
uint32_t Device::GetMediaFreeSpace() { return 0; }
int Device::GetMediaProfile() { return 0; }
int Device::GetNewSessionStartAddress() { return -1; }
void Device::Refresh() {}

bool Device::Eject(bool, bool) { return false; }

int Device::GetMaxWriteSpeedKB() { return 0; }
int Device::GetMaxReadSpeedKB() { return 0; }
int Device::GetCurrentWriteSpeedKB() { return 0; }
bool Device::SetWriteSpeedKB(int) { return false; }
bool Device::SetReadSpeedKB(int) { return false; }
int Device::GetBufferFillBytes() { return 0; }
int Device::GetBufferCapacityBytes() { return 0; }

void Device::SetCallback13(IDeviceCallback13* c) { callback13 = c; }
bool Device::Erase13(int) { return false; }

int Device::GetLastError() const { return lastError; }
int Device::GetLastSystemError() const { return lastSystemError; }

const char16_t* Device::GetErrorMessage(int code)
{
    message = ErrorText::forDevice(code);
    return message.c_str();
}

void Device::SetCallback(IDeviceCallback* c) { readCallback = c; }

void Device::takeReaderError()
{
    lastError = reader->GetLastError();
    lastSystemError = reader->GetLastSystemError();
}

bool Device::ReadSessionInfo(unsigned char* info16)
{
    const bool ok = reader->ReadSessionInfo(info16);
    takeReaderError();
    return ok;
}

bool Device::ReadCDSessionLayout(ICDSession** layout, int session, bool indexScan, bool fastScan,
                                 int fastScanBlocks)
{
    if (layout == nullptr)
        return false;
    *layout = reader->ReadCDSessionLayout(session, indexScan, fastScan, fastScanBlocks, readCallback);
    takeReaderError();
    return *layout != nullptr;
}

ReadBuffer* Device::ReadCreateBuffer11(int blockSize, int blocks)
{
    if (blockSize <= 0 || blocks <= 0 || (long long) blockSize * blocks > (1 << 28))
        return nullptr;
    const size_t dataSize = (std::size_t) blockSize * (std::size_t) blocks;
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
    const bool ok = reader->ReadAudioBlocks(buffer);
    takeReaderError();
    return ok;
}

bool Device::ReadCDText(ICDText** text)
{
    const bool ok = reader->ReadCDText(text);
    takeReaderError();
    return ok;
}
} // namespace disckit
