/*
 * Opens a source audio file as a reader chosen by its extension, finds the byte offset of an ISO
 * 9660 primary volume descriptor in a file, and answers ISO offset and relocation requests: the
 * offset is always 0 and relocation always fails with an error.
 */
#pragma once

// Temporary adapters for pieces that are being built elsewhere (source
// opening, dither, ISO image handling, CD-TEXT file). Replaced by the real
// calls once they are available.

#include <memory>

#include <juce_audio_formats/juce_audio_formats.h>

// Only .wav, .aif, .aiff, .aifc and .flac (any case) get a format; any other extension, a file
// that cannot be opened or a reader that cannot be made returns null with the same error text.
inline std::unique_ptr<juce::AudioFormatReader> ddpOpenSource(const juce::File& file, juce::String& error)
{
    std::unique_ptr<juce::AudioFormat> format;
    const auto ext = file.getFileExtension().toLowerCase();
    if (ext == ".wav")
        format = std::make_unique<juce::WavAudioFormat>();
    else if (ext == ".aif" || ext == ".aiff" || ext == ".aifc")
        format = std::make_unique<juce::AiffAudioFormat>();
    else if (ext == ".flac")
        format = std::make_unique<juce::FlacAudioFormat>();
    if (format == nullptr)
    {
        error = "Error opening file " + file.getFileName() + ".";
        return nullptr;
    }
    auto in = std::make_unique<juce::FileInputStream>(file);
    if (! in->openedOk())
    {
        error = "Error opening file " + file.getFileName() + ".";
        return nullptr;
    }
    // The reader takes the stream over; with true it is deleted should opening fail.
    std::unique_ptr<juce::AudioFormatReader> reader(format->createReaderFor(in.release(), true));
    if (reader == nullptr)
        error = "Error opening file " + file.getFileName() + ".";
    return reader;
}

inline juce::int64 ddpPrimVDpos(const juce::File& file)
{
    juce::FileInputStream in(file);
    if (! in.openedOk())
        return -1;
    uint8_t b[6];
    // Checks every 16th byte offset for type 1 followed by "CD001" and returns the first match; a
    // file under 6 bytes gives -1.
    for (juce::int64 pos = 0; pos + 6 <= in.getTotalLength(); pos += 16)
    {
        in.setPosition(pos);
        if (in.read(b, 6) != 6)
            return -1;
        if (b[0] == 1 && memcmp(b + 1, "CD001", 5) == 0)
            return pos;
    }
    return -1;
}

inline juce::int64 ddpISOoffset(const juce::File&) { return 0; }

inline bool ddpRelocateISO(const juce::File&, juce::int64, juce::String& error)
{
    error = "ISO relocation is not available.";
    return false;
}

