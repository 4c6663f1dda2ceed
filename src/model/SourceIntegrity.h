#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// A reader that can tell whether what it handed out was really in the file.
// Readers of compressed sources fill what they cannot decode with silence;
// those that implement this interface remember that it happened, so a caller
// that must not turn damage into silence (the image writer, playback) can ask
// after reading. Safe to query from any thread while another one reads.
class SourceIntegrity
{
public:
    virtual ~SourceIntegrity() = default;

    // True once any read met damaged or missing audio; stays true.
    virtual bool readFailed() const = 0;

    // What went wrong, for a message (without the file's name); empty while
    // readFailed() is false.
    virtual juce::String failureText() const = 0;

    // The reader's integrity interface, or null for readers without one.
    static const SourceIntegrity* of(const juce::AudioFormatReader* reader);

    // The failure of `reader`, empty when it has none or cannot tell.
    static juce::String failureOf(const juce::AudioFormatReader* reader);
};
