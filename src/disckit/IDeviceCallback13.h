#pragma once

namespace disckit
{
// Progress of a device's erase and format operations, called on the thread
// that started them.
class IDeviceCallback13
{
public:
    virtual ~IDeviceCallback13() = default;
    virtual void OnFormatProgress(double percent) {}
    virtual void OnEraseProgress(double percent) {}
};
} // namespace disckit
