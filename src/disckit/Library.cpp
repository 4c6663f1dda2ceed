/*
 * Creates the layer's objects with plain new and keeps the process-wide recorder settings in one
 * Config, built on first use. Every getter and setter locks that Config's mutex, and the folder
 * getter hands back a copy taken under the lock.
 */
#include "Library.h"

#include <cstdlib>
#include <mutex>

#include "AudioCD.h"
#include "AudioInput.h"
#include "CDSession.h"
#include "CDText.h"
#include "CDTrack.h"
#include "DataDisc.h"
#include "Engine.h"

namespace disckit
{
namespace
{
struct Config
{
    std::mutex lock;
    std::vector<std::string> virtualFolders;
    bool realDrives = true;

    Config()
    {
        // The environment is read once, when the first call to config() builds the object. Only
        // the exact text "0" turns real drives off; a missing variable or any other value leaves
        // them on.
        const char* env = std::getenv("PLINDOR_REAL_DRIVES");
        if (env != nullptr && std::string(env) == "0")
            realDrives = false;
    }
};

Config& config()
{
    // A function-local static is built on first use, and C++ makes that thread-safe, so the mutex
    // exists before any caller locks it.
    static Config c;
    return c;
}
} // namespace

IEngine* Library::CreateEngine() { return new Engine(); }
IAudioCD* Library::CreateAudioCD() { return new AudioCD(); }
IAudioInput* Library::CreateAudioInput() { return new AudioInput(); }
ICDSession* Library::CreateCDSession() { return new CDSession(); }
ICDTrack* Library::CreateCDTrack() { return new CDTrack(); }
ICDText* Library::CreateCDText() { return new CDText(); }
IDataDisc* Library::CreateDataDisc() { return new DataDisc(); }

void Library::SetVirtualDriveFolders(const std::vector<std::string>& folders)
{
    std::lock_guard<std::mutex> g(config().lock);
    config().virtualFolders = folders;
}

std::vector<std::string> Library::GetVirtualDriveFolders()
{
    std::lock_guard<std::mutex> g(config().lock);
    return config().virtualFolders;
}

void Library::SetRealDrivesEnabled(bool enabled)
{
    std::lock_guard<std::mutex> g(config().lock);
    config().realDrives = enabled;
}

bool Library::GetRealDrivesEnabled()
{
    std::lock_guard<std::mutex> g(config().lock);
    return config().realDrives;
}

} // namespace disckit
