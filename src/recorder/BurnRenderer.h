#pragma once

#include <functional>

#include <juce_audio_formats/juce_audio_formats.h>

#include "model/ConvertingSourceReader.h"
#include "model/IndexItem.h"

class Dither;

// Renders the audio rows of a finished project into one WAV file (RIFF,
// 44100 Hz, 2 channels, 16-bit integer samples, no metadata) that the
// recorder writes as the audio session: the disc from track 1's index 1 on,
// every pause as silence, the last frame padded to a whole frame.
//
// Sources are streamed in blocks. The program's own DDP audio images are
// copied byte for byte; other 16-bit sources are copied without any change
// of their samples; sources of another word length go through the given
// dither state (triangular, no shaping, 16 bits); sources at another rate
// or in floating point are read converted, as the image writer reads them
// (ConvertingSourceReader). A source that cannot be
// opened, is shorter than its rows need or cannot be decoded in full stops
// the render with its file's name in errorText: no audio is ever replaced
// by silence. On failure or stop the WAV file is removed.
class BurnRenderer
{
public:
    // rows: the project's audio rows in disc order (CDItem::items). carry:
    // the leftover samples of a row before the first one, which the disc
    // holds at the start of the first row's frame (0 for a whole project):
    // the first row then plays that many samples fewer, its own samples.
    BurnRenderer(const IndexItemList& rows, Dither& dither, int carry = 0);
    ~BurnRenderer();

    // Called before each track with (track - 1) / last track.
    std::function<void(double)> onProgress;
    // Polled after each row and between blocks; true stops the render.
    std::function<bool()> shouldStop;

    // The word-length reduction of sources that are not 16-bit (applyDither's
    // dither, shaping and word-length settings).
    int ditherType = 1, noiseShaping = 0, wordLength = 1;

    enum class Result { done, stopped, failed };
    Result render(const juce::File& wavFile);

    // Why the render failed; empty after success or a stop. createFailed
    // tells a WAV that could not be written from a source that could not be read.
    juce::String errorText;
    bool createFailed = false;

    // Bytes of audio data the project renders to (without the 44-byte header).
    static juce::int64 audioBytes(const IndexItemList& rows, int carry = 0);
    // The last row ends inside a frame: the session gets one frame more.
    static bool lastRowPadded(const IndexItemList& rows);

    static constexpr int headerBytes = 44;

private:
    struct Failed
    {
    };
    [[noreturn]] void fail(const juce::String& message, bool creating = false);
    bool stopRequested() const { return shouldStop && shouldStop(); }

    void renderRows();
    void writeSilence(juce::int64 samples);
    void writeSource(const IndexItem& row, juce::int64 count);
    // Copies bytes of a file holding 16-bit little-endian stereo as they are.
    void copyRaw(const juce::File& file, juce::int64 offset, juce::int64 bytes);
    void writeBytes(const void* data, size_t bytes);
    bool writeHeader(juce::uint32 dataBytes);
    // Byte position of the samples of a plain 16-bit stereo PCM WAV file, or -1.
    static juce::int64 wavDataStart(const juce::File& file);

    const IndexItemList& items;
    Dither& dither;
    int carry = 0;
    int out = -1;  // the WAV file's descriptor
    juce::File outFile;
    juce::int64 dataBytes = 0;
    bool stopped = false;

    struct Buffers;
    std::unique_ptr<Buffers> buffers;
    // The converted sources' segment memory, shared by their readers.
    std::shared_ptr<ConvertingSourceReader::Buffers> convertedBuffers;
};
