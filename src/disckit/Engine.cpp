#include "Engine.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include <cdio/cdio.h>
#include <cdio/device.h>

#include "DeviceEnum.h"
#include "Library.h"

namespace disckit
{
namespace
{
// Real drives, as libcdio lists them (without opening them for writing).
// A drive's letter is the number N of /dev/srN ('0'..'9'); other paths get
// the next free digit.
std::vector<DriveLocation> realDrives()
{
    std::vector<DriveLocation> out;
    char** list = cdio_get_devices(DRIVER_DEVICE);
    if (list == nullptr)
        return out;
    for (char** p = list; *p != nullptr; ++p)
    {
        DriveLocation d;
        d.path = *p;
        const std::string prefix = "/dev/sr";
        if (d.path.rfind(prefix, 0) == 0 && d.path.size() == prefix.size() + 1
            && std::isdigit((unsigned char) d.path.back()))
            d.letter = d.path.back();
        out.push_back(d);
    }
    cdio_free_device_list(list);
    for (auto& d : out)
    {
        if (d.letter != '?')
            continue;
        for (char c = '0'; c <= '9' && d.letter == '?'; ++c)
        {
            bool used = false;
            for (const auto& e : out)
                used = used || e.letter == c;
            if (! used)
                d.letter = c;
        }
    }
    return out;
}
} // namespace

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
    if (Library::GetRealDrivesEnabled())
        drives = realDrives();
    // Virtual recorders are named 'A', 'B', ... in the order they were given.
    const auto folders = Library::GetVirtualDriveFolders();
    for (std::size_t k = 0; k < folders.size(); ++k)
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
