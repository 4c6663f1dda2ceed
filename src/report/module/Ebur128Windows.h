#pragma once

#include <ebur128.h>

#include "report/LoudnessWindows.h"

// LoudnessWindows by libebur128: a state of its own in the mode that keeps
// the last 3 s of the weighted signal and no blocks (the reader gates them).
class Ebur128Windows : public LoudnessWindows
{
public:
    Ebur128Windows();
    ~Ebur128Windows() override;

    bool valid() const { return state != nullptr; }

    bool add(const short* interleaved, std::size_t frames) override;
    bool momentaryEnergy(double& energy) override;
    bool shortTermEnergy(double& energy) override;

private:
    ebur128_state* state = nullptr;

    Ebur128Windows(const Ebur128Windows&) = delete;
    Ebur128Windows& operator=(const Ebur128Windows&) = delete;
};
