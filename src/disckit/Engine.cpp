#include "Engine.h"

#include <cstdio>

#include "DeviceEnum.h"
#include "Library.h"

namespace disckit
{
bool Engine::Initialize()
{
    initialized = true;
    return true;
}

void Engine::Shutdown() { initialized = false; }

IDeviceEnum* Engine::GetDevices()
{
    if (! initialized)
        return nullptr;
    std::vector<DriveLocation> drives;
    const auto folders = Library::GetVirtualDriveFolders();
    for (size_t k = 0; k < folders.size(); ++k)
    {
        DriveLocation d;
        d.isVirtual = true;
        d.path = folders[k];
        d.letter = k < 26 ? (char) ('A' + k) : '?';
        drives.push_back(d);
    }
    return new DeviceEnum(std::move(drives));
}
} // namespace disckit
