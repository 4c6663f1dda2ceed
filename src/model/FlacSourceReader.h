#pragma once

#include <atomic>
#include <vector>

#include <FLAC/stream_decoder.h>

#include "SourceIntegrity.h"

// Reads a FLAC source through libFLAC. Samples come out as the framework's
// own FLAC reader gives them: integers left-aligned in 32 bits (a 16-bit
// sample v reads as v << 16), so 16-bit sources stay bit-exact. Unlike that
// reader it never passes damage off as silence: a decoder error (lost sync,
// a damaged frame header, a frame failing its checksum), a gap in the frame
// numbering, a change of format within the audio or a stream that ends before
// the length its STREAMINFO announces makes readFailed() true and the read
// return false. What could not be decoded still reads as zeros.
//
// Reads may start anywhere: the decoder seeks to a little before the wanted
// sample and decodes forward, so the frame holding the wanted sample is
// always decoded in full and checked (libFLAC keeps quiet about damage in the
// frame a seek lands on).
class FlacSourceReader : public juce::AudioFormatReader, public SourceIntegrity
{
public:
    // Takes ownership of the stream.
    explicit FlacSourceReader(juce::InputStream* in);
    ~FlacSourceReader() override;

    // The stream starts with FLAC metadata holding a STREAMINFO block.
    bool isOpen() const { return opened; }

    // Decodes the end of the audio, where a file cut short lacks it. Cheap: one
    // seek and a frame or two. False (with readFailed()) when the end is missing
    // or damaged.
    bool checkEnd();

    bool readSamples(int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override;

    bool readFailed() const override { return failed.load(); }
    juce::String failureText() const override;

private:
    static FLAC__StreamDecoderReadStatus readCallback(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                                      void* self);
    static FLAC__StreamDecoderSeekStatus seekCallback(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* self);
    static FLAC__StreamDecoderTellStatus tellCallback(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* self);
    static FLAC__StreamDecoderLengthStatus lengthCallback(const FLAC__StreamDecoder*, FLAC__uint64* length, void* self);
    static FLAC__bool eofCallback(const FLAC__StreamDecoder*, void* self);
    static FLAC__StreamDecoderWriteStatus writeCallback(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                        const FLAC__int32* const buffer[], void* self);
    static void metadataCallback(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* self);
    static void errorCallback(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* self);

    void fail(const juce::String& text);
    void useFrame(const FLAC__Frame& frame, const FLAC__int32* const buffer[]);
    bool decodeNext();
    bool seekTo(juce::int64 sample);
    bool rewind();
    juce::int64 seekLead() const;

    FLAC__StreamDecoder* decoder = nullptr;
    bool opened = false;
    bool haveStreamInfo = false;
    unsigned maxBlockSize = 0;
    FLAC__uint64 firstFrameOffset = 0;

    // Where the decoder stands: the next sample it will deliver (when known).
    juce::int64 nextSample = 0;
    bool positioned = false;
    bool seeking = false;      // inside a libFLAC seek: its frame is not kept
    bool scanning = false;     // counting samples of a stream without a length
    bool frameDelivered = false;
    juce::int64 scannedLength = 0;

    // The last decoded frame, left-aligned; samples [reservoirStart, reservoirEnd).
    std::vector<std::vector<int>> reservoir;
    juce::int64 reservoirStart = 0, reservoirEnd = 0;

    std::atomic<bool> failed { false };
    juce::CriticalSection failureLock;
    juce::String failure;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FlacSourceReader)
};
