#pragma once

#include <vector>

// The true peak of a stereo 16-bit signal: the largest magnitude of the wave
// between its samples, read from the signal oversampled 4x by a polyphase
// interpolator (a 97-tap windowed-sinc low-pass, 24 taps for each of the
// three points between two samples; the fourth point is the sample itself,
// which the caller's sample peak covers). The signal is taken as silent
// before its first sample and after its last, so finish() lets the filter
// run out over the last samples.
class TruePeakMeter
{
public:
    TruePeakMeter();

    // Interleaved left/right samples.
    void add(const short* interleaved, int frames);
    void finish();

    // The largest interpolated magnitude so far, 1.0 at full scale (32768).
    double peak() const { return maxAbs; }

    static constexpr int taps = 24;

private:
    void run(int channel, int frames);

    std::vector<float> buffer[2];   // taps - 1 samples of history, then the new ones
    float maxAbs = 0.0f;
};
