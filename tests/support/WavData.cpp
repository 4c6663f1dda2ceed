/*
 * Parses a WAV file's bytes by walking its RIFF chunks, taking the format fields from a fmt chunk
 * and the bytes of the first data chunk.
 */
#include "WavData.h"

WavData WavData::read(const juce::File& file)
{
    WavData w;
    juce::MemoryBlock data;
    // A file that fails to load, is under 12 bytes or lacks RIFF/WAVE gives an empty WavData.
    if (! file.loadFileAsData(data) || data.getSize() < 12)
        return w;
    const auto* b = static_cast<const unsigned char*>(data.getData());
    auto u32 = [&](size_t at) { return (uint32_t) (b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | ((uint32_t) b[at + 3] << 24)); };
    if (std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0)
        return w;
    size_t at = 12;
    while (at + 8 <= data.getSize())
    {
        const uint32_t size = u32(at + 4);
        if (std::memcmp(b + at, "fmt ", 4) == 0 && at + 24 <= data.getSize())
        {
            // The fields sit at fixed offsets from the chunk start: channels at 10, sample rate at
            // 12 and bits at 22.
            w.channels = b[at + 10] | (b[at + 11] << 8);
            w.sampleRate = (int) u32(at + 12);
            w.bits = b[at + 22] | (b[at + 23] << 8);
        }
        if (std::memcmp(b + at, "data", 4) == 0)
        {
            // The size is clamped to the bytes left, so a truncated file gives whatever data is
            // there.
            const size_t n = std::min((size_t) size, data.getSize() - at - 8);
            w.pcm.assign(b + at + 8, b + at + 8 + n);
            return w;
        }
        // Chunks are padded to an even size, so a 3-byte chunk advances 12 bytes.
        at += 8 + size + (size & 1);
    }
    return w;
}
