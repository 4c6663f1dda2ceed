#include "SourceFormat.h"

#include <cmath>

SourceFormat SourceFormat::of(const juce::AudioFormatReader& reader)
{
    SourceFormat f;
    f.sampleRate = reader.sampleRate;
    f.bits = (int) reader.bitsPerSample;
    f.floatingPoint = reader.usesFloatingPointData;
    f.channels = (int) reader.numChannels;
    f.samples = reader.lengthInSamples;
    return f;
}

SourceFormat::Refusal SourceFormat::refusal() const
{
    if (channels < 1 || channels > 2)
        return Refusal::channels;
    if (floatingPoint ? bits != 32 : (bits < 8 || bits > 32))
        return Refusal::sampleType;
    // Whole rates only: an AIFF header may hold any fraction.
    if (! (sampleRate >= lowestRate && sampleRate <= highestRate) || sampleRate != std::floor(sampleRate))
        return Refusal::rate;
    return Refusal::none;
}

bool SourceFormat::needsConversion() const
{
    return isUsable() && (sampleRate != cdRate || floatingPoint);
}

juce::int64 SourceFormat::convertedLength(juce::int64 n, int rate)
{
    if (n <= 0 || rate <= 0)
        return 0;
    // round(n x 44100 / r), halves up, in integers: n is at most a few 2^32
    // and 2 x 44100 is below 2^17, so the product stays far below 2^63.
    return (n * 2 * cdRate + rate) / (2 * (juce::int64) rate);
}

juce::int64 SourceFormat::discSamples() const
{
    if (! needsConversion())
        return samples;
    return convertedLength(samples, (int) sampleRate);
}

juce::String SourceFormat::rateText(double rate)
{
    // kHz with at most three decimals and no trailing zeros.
    auto text = juce::String(rate / 1000.0, 3);
    if (text.containsChar('.'))
        text = text.trimCharactersAtEnd("0").trimCharactersAtEnd(".");
    return text + " kHz";
}

juce::String SourceFormat::describe() const
{
    juce::String text = rateText(sampleRate) + ", " + juce::String(bits) + "-bit";
    if (floatingPoint)
        text << " floating point";
    if (channels == 1)
        text << ", mono";
    else if (channels == 2)
        text << ", stereo";
    else
        text << ", " << channels << " channels";
    return text;
}
