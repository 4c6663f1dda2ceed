#include "InstanceLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "UserFolders.h"

InstanceLock::InstanceLock(const juce::File& lockFile) : file(lockFile)
{
    file.getParentDirectory().createDirectory();
    handle = ::open(file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (handle < 0)
        return;

    // flock, not fcntl: a record lock would be dropped as soon as this
    // process closed any other descriptor of the same file.
    int result;
    do
        result = ::flock(handle, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);

    if (result == 0)
    {
        state = State::held;
        publishWindow(0, {});
        return;
    }
    state = errno == EWOULDBLOCK ? State::heldElsewhere : State::unavailable;
    ::close(handle);
    handle = -1;
}

InstanceLock::~InstanceLock()
{
    if (handle >= 0)
    {
        // Emptied before the lock goes, so a stale record is never read as live.
        [[maybe_unused]] const int ignored = ::ftruncate(handle, 0);
        ::close(handle);
    }
}

void InstanceLock::publishWindow(juce::uint64 window, const juce::String& display)
{
    if (state != State::held || handle < 0)
        return;
    // Three lines: process id, window, display.
    const juce::String record = juce::String((int) ::getpid()) + "\n" + juce::String(window) + "\n"
                                + display.removeCharacters("\r\n") + "\n";
    const auto* bytes = record.toRawUTF8();
    const auto size = (off_t) record.getNumBytesAsUTF8();
    if (::ftruncate(handle, 0) != 0)
        return;
    off_t done = 0;
    while (done < size)
    {
        const auto n = ::pwrite(handle, bytes + done, (size_t) (size - done), done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += n;
    }
}

InstanceLock::Holder InstanceLock::readHolder() const
{
    Holder holder;
    juce::StringArray lines;
    lines.addLines(file.loadFileAsString());
    if (lines.size() >= 3)
    {
        holder.processId = lines[0].getIntValue();
        holder.window = (juce::uint64) lines[1].getLargeIntValue();
        holder.display = lines[2];
    }
    return holder;
}

juce::File InstanceLock::defaultLockFile()
{
    return UserFolders::cacheFolder().getChildFile("instance.lock");
}
