#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include <juce_core/juce_core.h>

#include "DDPDigest.h"

// One file of a DDP image set being written: created empty (an old file of
// the same name is replaced), every write checked to the last byte, the
// digest optionally taken on the way, and the close checked too. Once a
// write has failed the file stays failed. A file that takes a digest hands
// each full buffer to a helper thread that digests and stores it while the
// next buffer fills.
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

private:
    bool writeBuffered(const void* data, size_t size);
    bool flush();
    bool store(const char* data, size_t size);
    void waitForHelper();
    void helperLoop();

    int fd = -1;
    bool failed = false;
    bool withDigest;
    DDPDigest digest;
    juce::int64 bytesWritten = 0;
    juce::HeapBlock<char> buffers[2];
    int current = 0;
    size_t buffered = 0;
    static constexpr size_t bufferSize = 1 << 20;

    // The helper thread: one buffer in hand at a time.
    std::thread helper;
    std::mutex lock;
    std::condition_variable changed;
    const char* handed = nullptr;
    size_t handedSize = 0;
    bool helperFailed = false;
    bool quit = false;

    JUCE_DECLARE_NON_COPYABLE(DDPOutputFile)
};
