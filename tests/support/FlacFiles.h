#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// FLAC fixtures for the tests: files written by the framework's FLAC writer
// with samples that are partly noise (verbatim frames) and partly a ramp
// (predicted frames), and ways of damaging them as a broken copy would.
namespace FlacFiles
{
// Writes `samples` samples of `bits` (16 or 24) with `channels` channels.
juce::File write(const juce::File& file, juce::int64 samples, int bits, int channels, int seed = 1);

// The byte offset of the first audio frame (after the metadata blocks).
juce::int64 firstFrameOffset(const juce::File& file);

// Keeps the first `bytes` bytes of the file.
void cut(const juce::File& file, juce::int64 bytes);

// Inverts `count` bytes from `offset`.
void spoil(const juce::File& file, juce::int64 offset, int count);

// The sample that a byte offset in the audio frames holds, roughly (frames
// of these fixtures are of about equal size).
juce::int64 sampleAt(const juce::File& file, juce::int64 offset, juce::int64 samples);
}
