#pragma once

#include <vector>

#include <juce_core/juce_core.h>

// The PCM bytes of a WAV file's "data" chunk (empty when there is none),
// found by walking the RIFF chunks, and the format fields.
struct WavData
{
    int channels = 0, sampleRate = 0, bits = 0;
    std::vector<unsigned char> pcm;

    static WavData read(const juce::File& file);
};
