#include "SourceReader.h"

#include "DDPSetFolder.h"
#include "FlacSourceReader.h"
#include "SourceIntegrity.h"
#include "RawAudioFormat.h"
#include "SourceLayout.h"

namespace
{
juce::String shorterText(const juce::File& file)
{
    return "File " + file.getFullPathName() + " is shorter than its header says: it is damaged or incomplete.";
}
}

SourceReader::Kind SourceReader::kindOf(const juce::File& file)
{
    const juce::String name = file.getFileName().toLowerCase();
    if (name.endsWith(".wav"))
        return Kind::wav;
    if (name.endsWith(".aif") || name.endsWith(".aiff") || name.endsWith(".aifc"))
        return Kind::aiff;
    if (name.endsWith(".flac"))
        return Kind::flac;
    if (name.endsWith(".dat"))
        return Kind::ddpImage;
    const auto folder = file.getParentDirectory();
    // DDPMS found as every reader of a set finds it: in any letter case.
    if (DDPSetFolder::lookUp(folder, "DDPMS") != juce::File())
        return Kind::ddpImage;
    return Kind::none;
}

std::unique_ptr<juce::AudioFormat> SourceReader::makeFormat(Kind kind)
{
    switch (kind)
    {
        case Kind::wav:      return std::make_unique<juce::WavAudioFormat>();
        case Kind::aiff:     return std::make_unique<juce::AiffAudioFormat>();
        case Kind::flac:     return std::make_unique<juce::FlacAudioFormat>();
        case Kind::ddpImage: return std::make_unique<RawAudioFormat>();
        case Kind::none:     break;
    }
    return nullptr;
}

std::unique_ptr<juce::AudioFormatReader> SourceReader::open(const juce::File& file, juce::String& error,
                                                            juce::String* damage)
{
    error = {};
    const Kind kind = kindOf(file);
    if (kind == Kind::none)
    {
        error = "File " + file.getFullPathName() + " is not a WAV, AIFF or FLAC file.";
        return nullptr;
    }
    if (! file.existsAsFile())
    {
        error = "File not found: " + file.getFullPathName() + ".";
        return nullptr;
    }

    std::unique_ptr<juce::InputStream> stream = file.createInputStream();
    if (stream == nullptr)
    {
        error = "Error opening file: " + file.getFullPathName() + ".";
        return nullptr;
    }

    std::unique_ptr<juce::AudioFormatReader> reader;
    if (kind == Kind::flac)
    {
        // Our own FLAC reader: the framework's passes damaged or missing
        // frames off as silence without a word.
        auto flac = std::make_unique<FlacSourceReader>(stream.release());
        if (flac->isOpen())
            reader = std::move(flac);
    }
    else
    {
        if (kind == Kind::wav || kind == Kind::aiff)
        {
            // The framework's reader sees only a checked, plain header and the
            // sound data: never the file's own chunk sizes and metadata.
            SourceLayout::Problem problem;
            stream = kind == Kind::wav ? SourceLayout::wav(std::move(stream), problem)
                                       : SourceLayout::aiff(std::move(stream), problem);
            if (stream == nullptr)
            {
                if (problem == SourceLayout::Problem::noAudio)
                    error = "File " + file.getFullPathName() + " holds no audio.";
                else if (problem == SourceLayout::Problem::truncated)
                    error = shorterText(file);
                else
                    error = "Error opening file: " + file.getFullPathName() + ".";
                return nullptr;
            }
        }
        // The reader takes the stream; a format that refuses it deletes it.
        auto format = makeFormat(kind);
        reader.reset(format->createReaderFor(stream.release(), true));
    }
    if (reader == nullptr || reader->sampleRate <= 0 || reader->bitsPerSample <= 0)
    {
        // No reader, or a header cut off before its format fields.
        error = "Error opening file: " + file.getFullPathName() + ".";
        return nullptr;
    }

    // A header cut off before its data, or a file without any audio.
    if (kind != Kind::ddpImage && reader->lengthInSamples <= 0)
    {
        error = "File " + file.getFullPathName() + " holds no audio.";
        return nullptr;
    }

    // Uncompressed sources: the samples the header announces must fit in the
    // file, or the end of the audio is missing (an aborted copy or download).
    if (kind == Kind::wav || kind == Kind::aiff)
    {
        const juce::int64 dataBytes = reader->lengthInSamples * (juce::int64) reader->numChannels
                                    * (juce::int64) (reader->bitsPerSample / 8);
        if (dataBytes > file.getSize())
        {
            error = shorterText(file);
            return nullptr;
        }
    }
    // FLAC: the end of the audio must decode, or the file was cut short
    // (cheap: one seek and a frame or two; damage further in shows when read).
    if (kind == Kind::flac && ! static_cast<FlacSourceReader&>(*reader).checkEnd())
    {
        const auto detail = SourceIntegrity::failureOf(reader.get());
        if (damage != nullptr)
            *damage = detail;
        error = damagedText(file.getFullPathName(), detail);
        return nullptr;
    }
    return reader;
}

juce::String SourceReader::damagedText(const juce::String& name, const juce::String& detail)
{
    return "File " + name + " is damaged or incomplete: " + detail + ".";
}

juce::String SourceReader::refusalText(const juce::File& file, const SourceFormat& format)
{
    const juce::String path = file.getFullPathName();
    switch (format.refusal())
    {
        case SourceFormat::Refusal::none:
            return {};
        case SourceFormat::Refusal::channels:
            return "File " + path + " has " + juce::String(format.channels)
                 + " channels; only mono and stereo are supported.";
        case SourceFormat::Refusal::sampleType:
            return "File " + path + " holds " + juce::String(format.bits) + "-bit "
                 + (format.floatingPoint ? "floating-point" : "integer")
                 + " samples; integer samples of 8 to 32 bits and 32-bit floating-point samples are supported.";
        case SourceFormat::Refusal::rate:
            break;
    }
    return "File " + path + " has a sample rate of " + juce::String(format.sampleRate, 0) + " Hz; rates from "
         + juce::String(SourceFormat::lowestRate) + " to " + juce::String(SourceFormat::highestRate)
         + " Hz are supported.";
}

std::unique_ptr<juce::AudioFormatReader> SourceReader::openForDisc(const juce::File& file, juce::String& error,
                                                                   const ConvertingSourceReader::Options& options,
                                                                   juce::String* damage)
{
    auto reader = open(file, error, damage);
    if (reader == nullptr)
        return nullptr;

    const auto format = SourceFormat::of(*reader);
    error = refusalText(file, format);
    if (error.isNotEmpty())
        return nullptr;
    if (! format.needsConversion())
        return reader;

    return ConvertingSourceReader::open(file, std::move(reader), options, error);
}
