#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// What a source file holds, as its header says (sample rate, word length,
// integer or floating-point samples, channels, length), and what the disc
// makes of it:
//
// - 44.1 kHz integer audio, mono or stereo, goes onto the disc as it is (a
//   16-bit source sample for sample; other word lengths dithered to 16 bits);
// - any other rate from 8 kHz to 384 kHz, and 32-bit floating-point samples
//   at any of these rates (44.1 kHz included), is converted: resampled to
//   44.1 kHz (ConvertingSourceReader) and dithered to 16 bits;
// - everything else is refused: another rate, no channel or more than two,
//   floating point of another width, integers narrower than 8 bits.
//
// A converted file of n samples at rate r gives round(n x 44100 / r) samples
// (halves rounded up), counted from its first sample.
class SourceFormat
{
public:
    enum class Refusal { none, rate, channels, sampleType };

    double sampleRate = 0.0;
    int bits = 0;
    bool floatingPoint = false;
    int channels = 0;
    juce::int64 samples = 0;   // at the file's own rate

    static SourceFormat of(const juce::AudioFormatReader& reader);

    // Why the disc cannot take this source; none when it can.
    Refusal refusal() const;
    bool isUsable() const { return refusal() == Refusal::none; }

    // Usable, and not 44.1 kHz integer audio: the disc gets it converted.
    bool needsConversion() const;

    // The samples the disc gets: as many as the file holds, or for a
    // converted file round(n x 44100 / r).
    juce::int64 discSamples() const;
    static juce::int64 convertedLength(juce::int64 samples, int rate);

    // "96 kHz, 24-bit, stereo", "48 kHz, 32-bit floating point, mono".
    juce::String describe() const;
    // "44.1 kHz", "96 kHz", "22.05 kHz".
    static juce::String rateText(double rate);

    static constexpr int cdRate = 44100;
    static constexpr int lowestRate = 8000;
    static constexpr int highestRate = 384000;
};
