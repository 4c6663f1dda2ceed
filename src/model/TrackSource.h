#pragma once

#include <vector>

#include "SourceFormat.h"

// What a track of a finished master was made from: the format of its first
// source file and, for a source converted to 44.1 kHz 16 bits, what the
// conversion could not keep: samples beyond full scale that were clipped and
// source samples that were NaN or infinite (taken as silence). The image
// writer fills one per track; the finish names the tracks with such samples
// and the PQ sheet prints them.
struct TrackSource
{
    int track = 0;
    juce::String fileName;        // empty: the track reads no file (silence only)
    SourceFormat format;
    bool converted = false;
    juce::int64 clippedSamples = 0;
    juce::int64 nonFiniteSamples = 0;

    bool lostSamples() const { return clippedSamples > 0 || nonFiniteSamples > 0; }

    // "96 kHz, 24-bit, stereo, converted", or "" without a file.
    juce::String describe() const;
    // "1,234 samples clipped, 2 samples not a number or infinite, played as
    // silence"; "" when nothing was lost.
    juce::String lossText() const;
    // A count with its thousands separated: "1,234,567".
    static juce::String grouped(juce::int64 n);
};

using TrackSources = std::vector<TrackSource>;
