/*
 * Keeps the drive locations found at enumeration and opens a device on one of them by zero-based
 * index; an index out of range gives null.
 */
#include "DeviceEnum.h"

#include <cstddef>

#include "Device.h"

namespace disckit
{
DeviceEnum::DeviceEnum(std::vector<DriveLocation> d) : drives(std::move(d)) {}

int DeviceEnum::GetCount() const { return (int) drives.size(); }

IDevice* DeviceEnum::GetItem(int index, bool exclusive)
{
    if (index < 0 || index >= (int) drives.size())
        return nullptr;
    return Device::open(drives[(std::size_t) index], exclusive);
}
} // namespace disckit
