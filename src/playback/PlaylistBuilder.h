#pragma once

#include "model/CDItem.h"
#include "MultipleAudioTransportSource.h"

// Turns the project's rows into playback entries, in disc order: the pregap,
// every pause, every index offset and every file range, sample-contiguous by
// the row audio rule (the leftover samples of a row carried into the next).
class PlaylistBuilder
{
public:
    static constexpr int samplesPerFrame = 588;
    static constexpr int readAheadSamples = 32768;

    // Empties the transport and adds one entry per stretch of silence and
    // one per stretch of a file: rows that go on in a file where the row
    // before them stopped (index points, the rows of a DDP image) play from
    // one entry. Each source opens with its own format (never guessed as raw
    // data), must still be audio the disc can take and hold every sample its
    // row needs; a source at another rate or in floating point plays
    // converted as the finish writes it (ConvertingSourceReader, streaming).
    // On the first row that fails, returns false with a message in `error`;
    // the entries before that row stay.
    static bool build(const CDItem& project, MultipleAudioTransportSource& transport, juce::TimeSliceThread* thread,
                      juce::String& error, int readAheadSize = readAheadSamples);

    // A new entry of `samples` samples of silence.
    static posSource* makeSilence(juce::int64 samples);
};
