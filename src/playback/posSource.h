#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// One playback entry: a stretch of one source, from `start` up to (not
// including) `end`, in the source's own samples. Made by the playlist builder
// and owned by MultipleAudioTransportSource once added.
struct posSource
{
    // Given: a reader source owning its reader. After addSource: the entry's
    // positionable source (its read-ahead buffer, or the reader source itself).
    juce::PositionableAudioSource* source = nullptr;
    juce::int64 start = 0;
    juce::int64 end = 0;
    bool needsDither = false;  // not a 16-bit source: requantised to 16 bits
    juce::String fileName;     // the source file's full path; empty for silence

    juce::int64 length() const { return end - start; }
};
