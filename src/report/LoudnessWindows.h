#pragma once

#include <cstddef>

// The loudness of the last 400 ms and of the last 3 s of a stereo 16-bit
// signal at 44.1 kHz, K-weighted after ITU-R BS.1770-4: what LevelMeter reads
// at the end of every gating block and every short-term block. libebur128
// computes it, in the report module (ReportModule); this interface has no
// framework types, so the module needs none.
class LoudnessWindows
{
public:
    virtual ~LoudnessWindows() = default;

    // Interleaved left/right samples, after the ones added before. False when
    // memory runs out.
    virtual bool add(const short* interleaved, std::size_t frames) = 0;

    // The mean square of the weighted signal over the last 400 ms or 3 s (0
    // for silence): a block's energy; false when it cannot be read.
    virtual bool momentaryEnergy(double& energy) = 0;
    virtual bool shortTermEnergy(double& energy) = 0;
};
