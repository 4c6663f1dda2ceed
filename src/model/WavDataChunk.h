#pragma once

#include <juce_core/juce_core.h>

// Where the samples of an uncompressed integer PCM WAV file lie, so that a
// caller can read them as stored instead of through a decoder: 16-bit
// samples are already the DDP image's own little-endian format. Only plain
// RIFF files with one "fmt " chunk of integer PCM (or the extensible form of
// it) and a "data" chunk that lies wholly inside the file are described.
class WavDataChunk
{
public:
    int channels = 0;
    int bitsPerSample = 0;
    juce::int64 offset = 0;  // of the first sample, from the start of the file
    juce::int64 bytes = 0;   // of whole sample frames

    int bytesPerFrame() const { return channels * bitsPerSample / 8; }
    juce::int64 frames() const { return bytesPerFrame() > 0 ? bytes / bytesPerFrame() : 0; }

    // False when the file is not such a WAV file or cannot be read.
    static bool locate(const juce::File& file, WavDataChunk& chunk);
};
