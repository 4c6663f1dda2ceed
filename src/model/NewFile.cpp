/*
 * Makes a file afresh with POSIX calls and wraps its descriptor as a buffered juce::OutputStream.
 * create removes any existing non-folder entry found by lstat and then opens exclusively. The
 * constructor keeps strerror's text on failure and allocates the buffer only on success. write
 * gathers small writes in the buffer and sends large ones straight to store, which loops over
 * partial writes. The first error sets failed, after which write and setPosition return false.
 * close and the destructor flush before closing.
 */
#include "NewFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

int NewFile::create(const juce::File& file, int mode)
{
    const auto path = file.getFullPathName();
    struct stat st {};
    if (::lstat(path.toRawUTF8(), &st) == 0)
    {
        if (S_ISDIR(st.st_mode))
        {
            errno = EISDIR;
            return -1;
        }
        // The entry goes, whatever it is: a link is removed, not followed.
        if (::unlink(path.toRawUTF8()) != 0 && errno != ENOENT)
            return -1;
    }
    return ::open(path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                  (mode_t) mode);
}

NewFile::NewFile(const juce::File& file, int mode)
{
    fd = create(file, mode);
    if (fd < 0)
    {
        error = std::strerror(errno);
        failed = true;
    }
    else
    {
        buffer.malloc(bufferSize);
    }
}

NewFile::~NewFile()
{
    if (fd >= 0)
    {
        flush();
        ::close(fd);
    }
}

bool NewFile::close()
{
    if (fd < 0)
        return false;
    flush();
    const int result = ::close(fd);
    fd = -1;
    // Only the first error is kept, so a failing close does not hide an earlier write error.
    if (result != 0 && ! failed)
    {
        error = std::strerror(errno);
        failed = true;
    }
    return ! failed;
}

bool NewFile::store(const char* data, size_t size)
{
    for (size_t done = 0; done < size;)
    {
        const auto n = ::write(fd, data + done, size - done);
        // An interrupted write is retried. A zero return is reported as a full disk, since no byte
        // went out.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            error = n < 0 ? juce::String(std::strerror(errno)) : juce::String("the disk may be full");
            failed = true;
            return false;
        }
        done += (size_t) n;
    }
    return true;
}

void NewFile::flush()
{
    // buffered is reset even when a failed file stored nothing, so those bytes are dropped, not
    // retried.
    if (fd >= 0 && ! failed && buffered > 0)
        store(buffer.get(), buffered);
    buffered = 0;
}

bool NewFile::setPosition(juce::int64 newPosition)
{
    flush();
    if (fd < 0 || failed || ::lseek(fd, (off_t) newPosition, SEEK_SET) < 0)
        return false;
    position = newPosition;
    return true;
}

bool NewFile::write(const void* data, size_t numBytes)
{
    if (fd < 0 || failed)
        return false;
    const auto* bytes = static_cast<const char*>(data);
    // Example: with 65,000 bytes buffered, a 1,000-byte write exceeds 65,536, so the buffer is
    // flushed first and the new bytes are then buffered.
    if (buffered + numBytes > bufferSize)
    {
        flush();
        if (failed)
            return false;
    }
    if (numBytes >= bufferSize)
    {
        if (! store(bytes, numBytes))
            return false;
    }
    else
    {
        std::memcpy(buffer.get() + buffered, bytes, numBytes);
        buffered += numBytes;
    }
    position += (juce::int64) numBytes;
    return true;
}
