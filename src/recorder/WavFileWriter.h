#pragma once

#include <memory>

#include <juce_core/juce_core.h>

#include "model/NewFile.h"

// A WAV file of 44.1 kHz 16-bit stereo PCM whose samples arrive as CD-DA
// bytes (16-bit little-endian, left first), which is the WAV data layout
// itself: the bytes go into the file unchanged behind a 44-byte RIFF
// header. The sizes in the header are filled in when the writer finishes.
class WavFileWriter
{
public:
    explicit WavFileWriter(const juce::File& file);
    ~WavFileWriter();

    // False when the file could not be created (an existing file is replaced).
    bool openedOk() const { return out != nullptr; }
    // Appends whole stereo frames (4 bytes each); false when the write fails.
    bool write(const void* frames, size_t bytes);
    // Completes the header and closes the file; false when that fails.
    bool finish();

private:
    std::unique_ptr<NewFile> out;
    juce::uint64 dataBytes = 0;
    bool failed = false;

    JUCE_DECLARE_NON_COPYABLE(WavFileWriter)
};
