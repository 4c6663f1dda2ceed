#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <juce_core/juce_core.h>

#include "DDPDigest.h"

// One file of a DDP image set being written: created empty (an old file of
// the same name is replaced), every write checked to the last byte, the
// digest optionally taken on the way, and the close checked too. Once a
// write has failed the file stays failed.
//
// A file that takes a digest is written through a ring of buffers: the
// caller fills one while two helper threads work on those already full, one
// taking the digest and one storing them, each at its own pace; a buffer is
// reused once both are done with it. So digesting and storing overlap each
// other and the caller's own work, and memory stays at the ring's size.
class DDPOutputFile
{
public:
    explicit DDPOutputFile(const juce::File& file, bool takeDigest = false);
    ~DDPOutputFile();

    bool openedOk() const { return fd >= 0; }
    bool write(const void* data, size_t size);
    bool writeZeros(juce::int64 size);
    // Closes the file; false when anything written was not stored.
    bool close();

    juce::int64 getBytesWritten() const { return bytesWritten; }
    // The digest of everything written; only after close().
    juce::String getDigest() { return digest.finishAsHex(); }
    bool hasFailed() const { return failed; }

    // Writes a whole file in one go (no digest).
    static bool writeWholeFile(const juce::File& file, const void* data, size_t size);

    static constexpr size_t bufferSize = 1 << 20;
    static constexpr int ringSize = 8;

private:
    bool writeBuffered(const void* data, size_t size);
    bool handOver();
    bool waitForFreeBuffer();
    bool store(const char* data, size_t size);
    void digestLoop();
    void storeLoop();
    void stopHelpers();

    int fd = -1;
    bool failed = false;
    bool withDigest;
    DDPDigest digest;
    juce::int64 bytesWritten = 0;

    struct Buffer
    {
        juce::HeapBlock<char> data;
        size_t size = 0;
    };
    Buffer buffers[ringSize];
    size_t buffered = 0;  // bytes in the buffer being filled

    // Counts of buffers handed over by the caller, digested and stored; the
    // buffer being filled is number `handed` (modulo the ring's size).
    std::mutex lock;
    std::condition_variable changed;
    juce::uint64 handed = 0, digested = 0, stored = 0;
    bool quit = false;
    std::atomic<bool> storeFailed { false };
    std::thread digester, storer;

    JUCE_DECLARE_NON_COPYABLE(DDPOutputFile)
};
