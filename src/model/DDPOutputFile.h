#pragma once

#include <juce_core/juce_core.h>

#include "DDPDigest.h"

// One file of a DDP image set being written: created empty (an old file of
// the same name is replaced), every write checked to the last byte, the
// digest optionally taken on the way, and the close checked too. Once a
// write has failed the file stays failed.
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
    juce::String getDigest() { return digest.finishAsHex(); }
    bool hasFailed() const { return failed; }

    // Writes a whole file in one go (no digest).
    static bool writeWholeFile(const juce::File& file, const void* data, size_t size);

private:
    bool writeBuffered(const void* data, size_t size);
    bool flush();

    int fd = -1;
    bool failed = false;
    bool withDigest;
    DDPDigest digest;
    juce::int64 bytesWritten = 0;
    juce::HeapBlock<char> buffer;
    size_t buffered = 0;
    static constexpr size_t bufferSize = 1 << 18;

    JUCE_DECLARE_NON_COPYABLE(DDPOutputFile)
};
