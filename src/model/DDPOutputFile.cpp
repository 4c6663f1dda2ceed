#include "DDPOutputFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

DDPOutputFile::DDPOutputFile(const juce::File& file, bool takeDigest) : withDigest(takeDigest)
{
    fd = ::open(file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    failed = fd < 0;
    buffers[0].malloc(bufferSize);
    if (withDigest && fd >= 0)
    {
        buffers[1].malloc(bufferSize);
        helper = std::thread([this] { helperLoop(); });
    }
}

DDPOutputFile::~DDPOutputFile()
{
    if (helper.joinable())
    {
        {
            std::lock_guard<std::mutex> l(lock);
            quit = true;
        }
        changed.notify_all();
        helper.join();
    }
    if (fd >= 0)
        ::close(fd);
}

bool DDPOutputFile::store(const char* p, size_t left)
{
    while (left > 0)
    {
        const auto n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= (size_t) n;
    }
    return true;
}

void DDPOutputFile::helperLoop()
{
    std::unique_lock<std::mutex> l(lock);
    for (;;)
    {
        changed.wait(l, [this] { return quit || handed != nullptr; });
        if (handed == nullptr)
            return;
        const char* data = handed;
        const size_t size = handedSize;
        l.unlock();
        digest.update(data, size);
        const bool ok = store(data, size);
        l.lock();
        helperFailed = helperFailed || ! ok;
        handed = nullptr;
        changed.notify_all();
    }
}

void DDPOutputFile::waitForHelper()
{
    std::unique_lock<std::mutex> l(lock);
    changed.wait(l, [this] { return handed == nullptr; });
    if (helperFailed)
        failed = true;
}

bool DDPOutputFile::flush()
{
    if (buffered == 0)
        return ! failed;
    if (helper.joinable())
    {
        waitForHelper();
        if (failed)
            return false;
        {
            std::lock_guard<std::mutex> l(lock);
            handed = buffers[current].get();
            handedSize = buffered;
        }
        changed.notify_all();
        current ^= 1;
        buffered = 0;
        return true;
    }
    if (! store(buffers[0].get(), buffered))
    {
        failed = true;
        return false;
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
        memcpy(buffers[current].get() + buffered, p, take);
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
    if (withDigest && ! helper.joinable())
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
    if (helper.joinable())
        waitForHelper();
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
