#pragma once

#include <memory>

#include "SourceFormat.h"
#include "SourceIntegrity.h"

// The audio of a source that is not 44.1 kHz integer audio, as the disc gets
// it: resampled to 44.1 kHz by libsoxr (very high quality, linear phase) and
// reduced to 16 bits with the program's seeded triangular dither. To its
// users it is a 44.1 kHz 16-bit stereo reader like any other (a mono source
// on both sides), so the finish, the burn, the WAV export and playback all
// read the same samples through it.
//
// The file is converted as a whole from its first sample: n samples at rate
// r become round(n x 44100 / r) samples. The conversion is laid out in
// segments of about twelve seconds, each converted on its own from a little
// before its start (the resampler's filter reaches only a few milliseconds),
// so that any stretch of the output can be made without converting what
// comes before it, the segments can be converted side by side, and every
// reader, however it reads, gets the same bytes. The dither's draws are
// numbered by the sample's position in the file for the same reason.
//
// Samples beyond full scale after the conversion (floating-point overs, peaks
// the filter creates) are clipped to the 16-bit range, never wrapped; NaN or
// infinite source samples are taken as silence. Both are counted in what the
// reader hands out, so a writer can name them.
//
// Two ways of reading:
// - exact: every read gives the bytes of the layout above. Segments ahead of
//   the one being read are converted on worker threads of the reader's own
//   (the finish, the burn and the export read front to back), so at most a
//   few segments are ever held;
// - streaming (playback): converted on the reading thread a tile at a time,
//   without workers. Read front to back it gives the same bytes; after a jump
//   into the middle of a segment the resampler starts again a little before
//   the new place, which may differ in the lowest bit until the next segment.
//
// Reads come from one thread at a time; the counts and the integrity may be
// asked from any thread.
class ConvertingSourceReader : public juce::AudioFormatReader, public SourceIntegrity
{
public:
    enum class Mode { exact, streaming };

    // The memory of converted segments, kept for the next ones: a job that
    // reads one source after another (a finish) hands the same buffers to
    // each reader, so only the first touches fresh memory.
    class Buffers;
    static std::shared_ptr<Buffers> makeBuffers();

    struct Options
    {
        Mode mode = Mode::exact;
        int workers = 0;                     // exact mode: worker threads; 0 one per core
        std::shared_ptr<Buffers> buffers;    // null: the reader's own
    };

    // `source` is the file's reader as SourceReader::open made it; its format
    // must need conversion (SourceFormat). The reader takes it for its first
    // converter; further workers open the file again. Opening is cheap: the
    // resampler is made at the first read, on the reading thread. A file that
    // can no longer be read (or has changed) then reads as damaged.
    static std::unique_ptr<ConvertingSourceReader> open(const juce::File& file,
                                                        std::unique_ptr<juce::AudioFormatReader> source,
                                                        const Options& options, juce::String& error);
    ~ConvertingSourceReader() override;

    bool readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override;

    // Frames [start, start + frames) as the disc holds them: interleaved
    // 16-bit little-endian stereo, 4 bytes a frame, without the detour
    // through 32-bit samples (counted as readSamples counts). False, with
    // nothing written, for a range outside the converted file.
    bool readInt16LE(juce::int64 start, int frames, void* dest);

    const SourceFormat& getSourceFormat() const;

    // Over every sample handed out so far: the converted samples that lay
    // beyond full scale and were clipped (each channel counts), and the
    // source samples that were NaN or infinite (each channel counts).
    juce::int64 clippedSamples() const;
    juce::int64 nonFiniteSamples() const;

    // SourceIntegrity: damage met in the source (a FLAC frame that does not
    // decode), or a source that can no longer be read as it was opened.
    bool readFailed() const override;
    juce::String failureText() const override;

    // The layout: output frames per segment, and samples per dither tile.
    juce::int64 segmentFrames() const;
    static constexpr int tileFrames = 1024;

    struct Impl;

private:
    ConvertingSourceReader(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};
