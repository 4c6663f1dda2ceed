#pragma once

#include <memory>

#include <juce_audio_formats/juce_audio_formats.h>

// Opens a row's source file with its own format: .wav/.aif/.aiff/.aifc/.flac
// (any case) through WAV/AIFF/FLAC via the stream overload of the format (never
// by guessing from content); files whose name ends in .DAT (any case) are the
// program's own DDP audio images and open through RawAudioFormat. Anything
// else, a file that its format refuses, or a WAV/AIFF file too short for the
// samples its header announces, gives null and a clear error text.
class SourceReader
{
public:
    enum class Kind { none, wav, aiff, flac, ddpImage };

    static std::unique_ptr<juce::AudioFormatReader> open(const juce::File& file, juce::String& error);

    // As open, and also refuses a source that is not 44.1 kHz integer PCM with
    // one or two channels (a file replaced since it was added, for example).
    static std::unique_ptr<juce::AudioFormatReader> openChecked(const juce::File& file, juce::String& error);

    // The kind a file name stands for, by its ending alone.
    static Kind kindOf(const juce::File& file);

    // A fresh format object for a kind; null for Kind::none.
    static std::unique_ptr<juce::AudioFormat> makeFormat(Kind kind);
};
