#include "DiscReader.h"

#include "KitTypes.h"

namespace disckit
{
DiscReader::DiscReader(Source s) : source(std::move(s)) {}

DiscReader::~DiscReader() = default;

bool DiscReader::ReadSessionInfo(unsigned char*)
{
    lastError = SenseInvalidField;
    return false;
}

ICDSession* DiscReader::ReadCDSessionLayout(int, bool, bool, int, IDeviceCallback*)
{
    lastError = SenseInvalidField;
    return nullptr;
}

bool DiscReader::ReadAudioBlocks(ReadBuffer*)
{
    lastError = SenseInvalidField;
    return false;
}

bool DiscReader::ReadCDText(ICDText** out)
{
    if (out != nullptr)
        *out = nullptr;
    lastError = SenseInvalidField;
    return false;
}

bool DiscReader::GetCDTextSupport() const { return false; }

int DiscReader::GetLastError() const { return lastError; }

int DiscReader::GetLastSystemError() const { return lastSystemError; }
} // namespace disckit
