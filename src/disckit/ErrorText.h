#pragma once

#include <string>

namespace disckit
{
// The texts of the layer's error codes.
class ErrorText
{
public:
    // A job's code (IAudioCD / IDataDisc::GetErrorMessage).
    static std::u16string forJob(int code);
    // A device code: 1, or sense data 0xKKAAQQ (IDevice::GetErrorMessage).
    static std::u16string forDevice(int code);
    // The same, with what exactly was refused on a line of its own.
    static std::u16string forDevice(int code, const std::string& detail);
};
} // namespace disckit
