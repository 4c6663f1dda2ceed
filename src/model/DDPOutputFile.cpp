#include "DDPOutputFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "NewFile.h"

DDPOutputFile::DDPOutputFile(const juce::File& file, bool takeDigest) : withDigest(takeDigest)
{
    // Made anew: an old file of the name is replaced, a link there removed, not followed.
    fd = NewFile::create(file);
    failed = fd < 0;
    buffers[0].data.malloc(bufferSize);
    if (withDigest && fd >= 0)
    {
        for (int i = 1; i < ringSize; ++i)
            buffers[i].data.malloc(bufferSize);
        digester = std::thread([this] { digestLoop(); });
        storer = std::thread([this] { storeLoop(); });
    }
}

DDPOutputFile::~DDPOutputFile()
{
    stopHelpers();
    if (fd >= 0)
        ::close(fd);
}

void DDPOutputFile::stopHelpers()
{
    {
        std::lock_guard<std::mutex> l(lock);
        quit = true;
    }
    changed.notify_all();
    if (digester.joinable())
        digester.join();
    if (storer.joinable())
        storer.join();
}

bool DDPOutputFile::store(const char* p, size_t left)
{
    // Stored in pieces of 64 KiB. Larger writes make the kernel allocate
    // large page-cache folios, which on some systems costs several times the
    // copy itself; above 64 KiB this happens once the system has taken memory
    // back after a few seconds of idle, so a finish started after a pause
    // would be up to a third slower than one started at once.
    constexpr size_t piece = 64 * 1024;
    while (left > 0)
    {
        const auto n = ::write(fd, p, std::min(left, piece));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= (size_t) n;
    }
    return true;
}

void DDPOutputFile::digestLoop()
{
    std::unique_lock<std::mutex> l(lock);
    for (;;)
    {
        changed.wait(l, [this] { return quit || digested < handed; });
        if (quit)
            return;
        const auto& b = buffers[digested % ringSize];
        l.unlock();
        digest.update(b.data.get(), b.size);
        l.lock();
        ++digested;
        changed.notify_all();
    }
}

void DDPOutputFile::storeLoop()
{
    std::unique_lock<std::mutex> l(lock);
    for (;;)
    {
        changed.wait(l, [this] { return quit || stored < handed; });
        if (quit)
            return;
        const auto& b = buffers[stored % ringSize];
        l.unlock();
        // After a failed store the rest is only counted, so the caller
        // never waits for a buffer that will not come back.
        if (! storeFailed.load() && ! store(b.data.get(), b.size))
            storeFailed = true;
        l.lock();
        ++stored;
        changed.notify_all();
    }
}

bool DDPOutputFile::waitForFreeBuffer()
{
    std::unique_lock<std::mutex> l(lock);
    changed.wait(l, [this] { return handed - std::min(digested, stored) < (juce::uint64) ringSize; });
    if (storeFailed.load())
        failed = true;
    return ! failed;
}

bool DDPOutputFile::handOver()
{
    if (buffered == 0)
        return ! failed;
    if (! digester.joinable())
    {
        const bool ok = store(buffers[0].data.get(), buffered);
        buffered = 0;
        failed = failed || ! ok;
        return ok;
    }
    {
        std::lock_guard<std::mutex> l(lock);
        buffers[handed % ringSize].size = buffered;
        ++handed;
    }
    changed.notify_all();
    buffered = 0;
    return ! storeFailed.load();
}

bool DDPOutputFile::writeBuffered(const void* data, size_t size)
{
    auto* p = static_cast<const char*>(data);
    while (size > 0)
    {
        if (buffered == 0 && digester.joinable() && ! waitForFreeBuffer())
            return false;
        char* target = buffers[digester.joinable() ? handed % ringSize : 0].data.get();
        const size_t take = std::min(size, bufferSize - buffered);
        memcpy(target + buffered, p, take);
        buffered += take;
        p += take;
        size -= take;
        if (buffered == bufferSize && ! handOver())
        {
            failed = true;
            return false;
        }
    }
    return true;
}

bool DDPOutputFile::write(const void* data, size_t size)
{
    if (failed)
        return false;
    if (withDigest && ! digester.joinable())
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
    bool ok = ! failed && handOver();
    if (digester.joinable())
    {
        {
            std::unique_lock<std::mutex> l(lock);
            changed.wait(l, [this] { return digested == handed && stored == handed; });
        }
        stopHelpers();
        ok = ok && ! storeFailed.load();
    }
    const bool closed = ::close(fd) == 0;
    fd = -1;
    failed = failed || ! ok || ! closed;
    return ! failed;
}

bool DDPOutputFile::writeWholeFile(const juce::File& file, const void* data, size_t size)
{
    DDPOutputFile out(file);
    return out.openedOk() && out.write(data, size) && out.close();
}
