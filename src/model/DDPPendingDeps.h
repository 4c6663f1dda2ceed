#pragma once

// Temporary adapters for pieces that are being built elsewhere (source
// opening, dither, ISO image handling, CD-TEXT file). Replaced by the real
// calls once they are available.

#include <memory>

#include <juce_audio_formats/juce_audio_formats.h>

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
    std::unique_ptr<juce::AudioFormatReader> reader(format->createReaderFor(in.release(), true));
    if (reader == nullptr)
        error = "Error opening file " + file.getFileName() + ".";
    return reader;
}

struct DDPDitherState
{
    juce::Random random { 1 };
};

inline void ddpResetDither(DDPDitherState& s) { s.random.setSeed(1); }

inline void ddpApplyDither(juce::AudioBuffer<float>& buffer, DDPDitherState& s)
{
    for (int ch = 0; ch < 2; ++ch)
    {
        auto* d = buffer.getWritePointer(ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const int x = (int) (d[i] * 8388608.0f);
            const int dv = 128 + (s.random.nextInt() & 0xff) - (s.random.nextInt() & 0xff);
            const int y = (x + dv) & ~0xff;
            d[i] = (float) y / 8388608.0f;
        }
    }
}

inline juce::int64 ddpPrimVDpos(const juce::File& file)
{
    juce::FileInputStream in(file);
    if (! in.openedOk())
        return -1;
    uint8_t b[6];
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

inline bool ddpWriteCDTextFile(const juce::File& file, juce::String& error)
{
    juce::FileOutputStream out(file);
    if (! out.openedOk() || ! out.writeText("CD-TEXT", false, false, nullptr) || (out.flush(), out.getStatus().failed()))
    {
        error = "Error writing CDTEXT.BIN.";
        return false;
    }
    return true;
}

class CDItem;
inline void ddpReadCDTextFile(CDItem&, const juce::File&) {}
