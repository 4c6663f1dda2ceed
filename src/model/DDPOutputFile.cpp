#include "DDPOutputFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

DDPOutputFile::DDPOutputFile(const juce::File& file, bool takeDigest) : withDigest(takeDigest)
{
    fd = ::open(file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    failed = fd < 0;
    buffer.malloc(bufferSize);
}

DDPOutputFile::~DDPOutputFile()
{
    if (fd >= 0)
        ::close(fd);
}

bool DDPOutputFile::flush()
{
    const char* p = buffer.get();
    size_t left = buffered;
    while (left > 0)
    {
        const auto n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            failed = true;
            return false;
        }
        p += n;
        left -= (size_t) n;
    }
    buffered = 0;
    return true;
}

bool DDPOutputFile::writeBuffered(const void* data, size_t size)
{
    auto* p = static_cast<const char*>(data);
    while (size > 0)
    {
        const size_t take = std::min(size, bufferSize - buffered);
        memcpy(buffer.get() + buffered, p, take);
        buffered += take;
        p += take;
        size -= take;
        if (buffered == bufferSize && ! flush())
            return false;
    }
    return true;
}

bool DDPOutputFile::write(const void* data, size_t size)
{
    if (failed)
        return false;
    if (withDigest)
        digest.update(data, size);
    if (! writeBuffered(data, size))
        return false;
    bytesWritten += (juce::int64) size;
    return true;
}

bool DDPOutputFile::writeZeros(juce::int64 size)
{
    static const char zeros[65536] = {};
    while (size > 0)
    {
        const auto take = (size_t) std::min<juce::int64>(size, (juce::int64) sizeof(zeros));
        if (! write(zeros, take))
            return false;
        size -= (juce::int64) take;
    }
    return true;
}

bool DDPOutputFile::close()
{
    if (fd < 0)
        return false;
    const bool flushed = ! failed && flush();
    const bool closed = ::close(fd) == 0;
    fd = -1;
    failed = failed || ! flushed || ! closed;
    return ! failed;
}

bool DDPOutputFile::writeWholeFile(const juce::File& file, const void* data, size_t size)
{
    DDPOutputFile out(file);
    return out.openedOk() && out.write(data, size) && out.close();
}
