#pragma once

#include <juce_core/juce_core.h>

// A position or length on the disc timeline, counted in CD frames
// (75 per second). Plain signed arithmetic, no range is enforced.
class CDDuration
{
public:
    CDDuration() = default;
    CDDuration(int frames);
    CDDuration(int minutes, int seconds, int frames);
    virtual ~CDDuration() = default;

    CDDuration(const CDDuration&) = default;
    CDDuration& operator=(const CDDuration&) = default;

    CDDuration operator+(const CDDuration& other) const;
    CDDuration operator-(const CDDuration& other) const;
    CDDuration operator+=(const CDDuration& other);
    CDDuration operator-=(const CDDuration& other);

    bool operator==(const CDDuration& other) const { return frames == other.frames; }
    bool operator!=(const CDDuration& other) const { return frames != other.frames; }

    int mins() const;
    int secs() const;
    int frms() const;
    int getTimeInFrames() const { return frames; }

    juce::String toString() const;

    // Reads "mm:ss:ff" or a bare frame count; false (and 0) for anything else.
    static bool convertString(juce::String text, CDDuration& out);

    static constexpr int framesPerSecond = 75;
    static constexpr int framesPerMinute = 4500;
    static constexpr int samplesPerFrame = 588;
    static constexpr int bytesPerFrame = 2352;

private:
    int32_t frames = 0;
};
