#pragma once

#include <vector>

// The true peak of a stereo 16-bit signal: the largest magnitude of the wave
// between its samples, read from the signal oversampled 4x by a polyphase
// interpolator (a 97-tap windowed-sinc low-pass, 24 taps for each of the
// three points between two samples; the fourth point is the sample itself,
// which the caller's sample peak covers). The signal is taken as silent
// before its first sample and after its last, so finish() lets the filter
// run out over the last samples.
//
// A signal may be measured in pieces, each by a meter of its own: a piece
// after the first is led in by the samples before it (lead()), so every
// point is computed from the same samples, in the same order, as in one
// pass, and the largest of the pieces' peaks is the peak of one pass to the
// last bit. Only the last piece calls finish().
class TruePeakMeter
{
public:
    TruePeakMeter();

    // Interleaved left/right samples.
    void add(const short* interleaved, int frames);
    void finish();

    // Samples before the first one measured: they only fill the filter's
    // history (the last taps - 1 of them count), no point is read from them.
    void lead(const short* interleaved, int frames);

    // The largest interpolated magnitude so far, 1.0 at full scale (32768).
    double peak() const { return maxAbs; }

    static constexpr int taps = 24;

private:
    // The samples go through the filter in blocks of this many frames, so
    // the buffers stay small whatever the caller hands over at once.
    static constexpr int blockFrames = 4096;

    void take(const short* interleaved, int frames, bool measure);

    std::vector<float> buffer[2];   // taps - 1 samples of history, then up to blockFrames new ones
    float maxAbs = 0.0f;
};
