#pragma once

#include <cstdint>

#include <juce_core/juce_core.h>

// Incremental MD5 (RFC 1321), so the digest of an image is taken while the
// image is written instead of reading it back afterwards.
class DDPDigest
{
public:
    DDPDigest();

    void update(const void* data, size_t size);

    // 32 lower-case hexadecimal digits; ends the digest (call once).
    juce::String finishAsHex();

    static juce::String ofMemory(const void* data, size_t size);
    // Reads the file in large blocks; empty text when it can't be read.
    static juce::String ofFile(const juce::File& file);

private:
    void transform(const uint8_t* block);

    uint32_t state[4];
    uint64_t totalBytes = 0;
    uint8_t pending[64];
    size_t pendingSize = 0;
};
