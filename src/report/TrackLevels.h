#pragma once

#include <juce_core/juce_core.h>

// The measured levels of one track, or of the whole disc (track 0): plain
// values, filled in by LevelMeter.
//
// Loudness follows ITU-R BS.1770-4 / EBU R 128 (gated integrated loudness and
// loudness range); the true peak is read from the signal oversampled 4x.
// Decibel values are minus infinity (-HUGE_VAL) where there is nothing to
// measure: a silent track has no integrated loudness, no peak; a track too
// short or too steady for a loudness range has a range of 0 LU.
struct TrackLevels
{
    int track = 0;                      // the track's number; 0 for the whole disc
    juce::int64 sampleFrames = 0;       // stereo sample frames measured (588 per CD frame)

    double integratedLoudness = -HUGE_VAL;  // LUFS
    double loudnessRange = 0.0;             // LU
    double samplePeak = -HUGE_VAL;          // dBFS (the larger channel; -32768 is 0 dBFS)
    double truePeak = -HUGE_VAL;            // dBTP, 4x oversampling (never below the sample peak)
    juce::int64 fullScaleSamples = 0;       // samples at +32767 or -32768, each channel counted

    // A track whose true peak lies above 0 dBTP or that holds full-scale
    // samples may distort on playback (inter-sample overs): the sheet marks it.
    bool isOver() const { return truePeak > 0.0 || fullScaleSamples > 0; }

    // A level as the sheet prints it: the value with `decimals` decimals
    // ("-23.0"), or "-inf" for minus infinity.
    static juce::String format(double value, int decimals = 1);
};
