/*
 * Wraps a libebur128 state for two-channel 44.1 kHz 16-bit audio. add feeds it interleaved frames,
 * and the two readers turn the library's momentary and short-term loudness back into energies for
 * a caller that gates them itself.
 */
#include "Ebur128Windows.h"

#include <cmath>

namespace
{
// libebur128 answers in LUFS; its blocks are energies. Its own conversion
// is 10 log10(energy) - 0.691; this one goes back.
double toEnergy(double loudness)
{
    // Non-finite loudness maps to energy 0 rather than passing through pow.
    return std::isfinite(loudness) ? std::pow(10.0, (loudness + 0.691) / 10.0) : 0.0;
}
}

Ebur128Windows::Ebur128Windows() : state(ebur128_init(2, 44100, EBUR128_MODE_S))
{
}

Ebur128Windows::~Ebur128Windows()
{
    // A failed init leaves state null, and destroy is only called on a real state.
    if (state != nullptr)
        ebur128_destroy(&state);
}

bool Ebur128Windows::add(const short* interleaved, std::size_t frames)
{
    return ebur128_add_frames_short(state, interleaved, frames) == EBUR128_SUCCESS;
}

bool Ebur128Windows::momentaryEnergy(double& energy)
{
    double loudness = 0.0;
    if (ebur128_loudness_momentary(state, &loudness) != EBUR128_SUCCESS)
        return false;
    energy = toEnergy(loudness);
    return true;
}

bool Ebur128Windows::shortTermEnergy(double& energy)
{
    double loudness = 0.0;
    if (ebur128_loudness_shortterm(state, &loudness) != EBUR128_SUCCESS)
        return false;
    energy = toEnergy(loudness);
    return true;
}
