#pragma once

#include <memory>

#include <juce_audio_formats/juce_audio_formats.h>

#include "ConvertingSourceReader.h"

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

    // The samples the disc gets from a source: its own reader (as open) for
    // 44.1 kHz integer mono or stereo audio and the program's DDP images, a
    // ConvertingSourceReader (44.1 kHz 16-bit stereo) for audio that needs
    // conversion (SourceFormat). Null with `error` when the file cannot be
    // opened or the disc cannot take it (a file replaced since it was added,
    // for example). A 44.1 kHz source of another word length still needs its
    // dither.
    static std::unique_ptr<juce::AudioFormatReader> openForDisc(const juce::File& file, juce::String& error,
                                                                const ConvertingSourceReader::Options& options = {},
                                                                juce::String* damage = nullptr);

    // Why the disc cannot take a source of this format, naming the file;
    // empty when it can.
    static juce::String refusalText(const juce::File& file, const SourceFormat& format);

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
