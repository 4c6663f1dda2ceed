#pragma once

#include <memory>

#include <juce_core/juce_core.h>

// The chunk layout of a WAV (RIFF or RF64) or AIFF/AIFC source, checked
// against the file's size before the framework's reader sees the file.
//
// The framework's readers trust every size and count a header declares and
// parse metadata chunks (cue points, markers, text) that the program never
// uses. So the source is walked here first, without allocating by any
// declared size, and the reader is then given a stream that holds only a
// plain header (the format chunk and the sound data chunk) followed by the
// file's bytes from the start of the sound data on. A WAVE_FORMAT_EXTENSIBLE
// format is handed on as plain PCM or float, so the reader never builds a
// channel layout from the file's speaker mask.
class SourceLayout
{
public:
    enum class Problem
    {
        none,
        notReadable,   // not a WAV/AIFF file, no usable format chunk, or a format we never read
        noAudio,       // the format chunk is there, the sound data chunk is not
        truncated      // the sound data goes past the end of the file
    };

    // Takes the file's stream; on success returns the stream to give the
    // framework's reader, otherwise null with `problem` set.
    static std::unique_ptr<juce::InputStream> wav(std::unique_ptr<juce::InputStream> file, Problem& problem);
    static std::unique_ptr<juce::InputStream> aiff(std::unique_ptr<juce::InputStream> file, Problem& problem);

    // Upper bound of chunks walked before the sound data: real files have a
    // handful.
    static constexpr int maxChunks = 1000;
};
