/*
 * Declares a reference-counted device list over a fixed vector of drive locations, which it counts
 * and opens by index.
 */
#pragma once

#include <vector>

#include "DriveLocation.h"
#include "IDeviceEnum.h"
#include "RefCounted.h"

namespace disckit
{
class DeviceEnum : public RefCounted<IDeviceEnum>
{
public:
    explicit DeviceEnum(std::vector<DriveLocation> drives);

    int GetCount() const override;
    IDevice* GetItem(int index, bool exclusive) override;

private:
    std::vector<DriveLocation> drives;
};
} // namespace disckit
