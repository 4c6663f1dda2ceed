#pragma once

#include <memory>

#include <juce_audio_formats/juce_audio_formats.h>

// Opens a row's source file with its own format: .wav/.aif/.aiff/.aifc/.flac
// (any case) through WAV/AIFF/FLAC via the stream overload of the format (never
// by guessing from content); files whose name ends in .DAT (any case) are the
// program's own DDP audio images and open through RawAudioFormat. Anything
// else, a file that its format refuses, a WAV/AIFF file too short for the
// samples its header announces, or a FLAC file whose last frame is missing or
// damaged, gives null and a clear error text.
//
// FLAC files are read by FlacSourceReader, which records damage found while
// reading (SourceIntegrity): callers that read the audio ask it afterwards.
class SourceReader
{
public:
    enum class Kind { none, wav, aiff, flac, ddpImage };

    // When the file is refused as damaged, `damage` (if given) receives what
    // is wrong with it, without the file's name.
    static std::unique_ptr<juce::AudioFormatReader> open(const juce::File& file, juce::String& error,
                                                         juce::String* damage = nullptr);

    // As open, and also refuses a source that is not 44.1 kHz integer PCM with
    // one or two channels (a file replaced since it was added, for example).
    static std::unique_ptr<juce::AudioFormatReader> openChecked(const juce::File& file, juce::String& error);

    // "File <name> is damaged or incomplete: <detail>."
    static juce::String damagedText(const juce::String& name, const juce::String& detail);

    // The kind a file stands for, by its ending; besides "*.dat", any other
    // file of a DDP image set's folder (one holding DDPMS) is its raw audio
    // image, since a set may give its image any name.
    static Kind kindOf(const juce::File& file);

    // A fresh format object for a kind; null for Kind::none. (open reads FLAC
    // with FlacSourceReader, not with this format's reader.)
    static std::unique_ptr<juce::AudioFormat> makeFormat(Kind kind);
};
