#pragma once

#include <functional>

#include <juce_audio_formats/juce_audio_formats.h>

// Small audio files made by the tests: the format follows the file's ending
// (.wav, .aif/.aiff, .flac; .aifc through sox). Sample i of channel c holds
// ToneFiles::value(i, c) at the file's bit depth.
namespace ToneFiles
{
struct Spec
{
    double sampleRate = 44100.0;
    int channels = 2;
    int bits = 16;
    juce::int64 samples = 44100;
    bool floatingPoint = false;
};

// A 16-bit sample value that changes with every sample and channel.
int value(juce::int64 sample, int channel);

// Writes the file; fails the calling test when it cannot.
juce::File write(const juce::File& file, const Spec& spec);
juce::File write(const juce::File& file, juce::int64 samples);

// Writes a signal (full scale 1) with the writer of the file's ending (WAV,
// AIFF, FLAC): integers rounded on the file's word length, or floats.
using Signal = std::function<double(juce::int64 sample, int channel)>;
juce::File writeSignal(const juce::File& file, const Spec& spec, const Signal& signal);

// A sine of `frequency` Hz and `amplitude` at `rate`, phase 0 at sample 0.
Signal sine(double frequency, double amplitude, double rate);

// Reads all samples of a 16-bit source back as 16-bit values (channel-major).
std::vector<std::vector<int>> read16(juce::AudioFormatReader& reader, juce::int64 start, int count);
}
