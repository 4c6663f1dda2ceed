/*
 * Stores one signed frame count and derives minutes, seconds and frames from it by division, at
 * 4500 frames a minute and 75 a second. Parsing accepts a bare count or a two-digit clock text.
 */
#include "CDDuration.h"

#include <boost/regex.hpp>

CDDuration::CDDuration(int f) : frames(f) {}

CDDuration::CDDuration(int m, int s, int f)
    : frames((int32_t) ((uint32_t) m * 4500u + (uint32_t) s * 75u + (uint32_t) f))
{
}

CDDuration CDDuration::operator+(const CDDuration& other) const
{
    return CDDuration((int32_t) ((uint32_t) frames + (uint32_t) other.frames));
}

CDDuration CDDuration::operator-(const CDDuration& other) const
{
    return CDDuration((int32_t) ((uint32_t) frames - (uint32_t) other.frames));
}

CDDuration CDDuration::operator+=(const CDDuration& other)
{
    *this = *this + other;
    return *this;
}

CDDuration CDDuration::operator-=(const CDDuration& other)
{
    *this = *this - other;
    return *this;
}

// For 4653 frames: 4653 / 4500 = 1 minute, 153 / 75 = 2 seconds, and 4653 % 75 = 3 frames.
int CDDuration::mins() const { return frames / framesPerMinute; }
int CDDuration::secs() const { return (frames % framesPerMinute) / framesPerSecond; }
int CDDuration::frms() const { return frames % framesPerSecond; }

juce::String CDDuration::toString() const
{
    const int m = mins(), s = secs(), f = frms();
    // Any part outside 0..99, such as a negative duration or one over 99 minutes, falls back to
    // printf formatting.
    if (m < 0 || m > 99 || s < 0 || s > 99 || f < 0 || f > 99)
        return juce::String::formatted("%02d:%02d:%02d", m, s, f);
    // Written out: lists of thousands of times feel the C library's formatting.
    const char text[] = { (char) ('0' + m / 10), (char) ('0' + m % 10), ':', (char) ('0' + s / 10),
                          (char) ('0' + s % 10), ':', (char) ('0' + f / 10), (char) ('0' + f % 10), 0 };
    return juce::String(text);
}

bool CDDuration::convertString(juce::String text, CDDuration& out)
{
    const std::wstring wide = text.toWideCharPointer();

    // The patterns are compiled on the first call and reused by every later one.
    static const boost::wregex bareFrames(L"^[0-9]*$");
    static const boost::wregex clock(L"^[0-9][0-9]:[0-5][0-9]:[0-7][0-9]$");

    if (boost::regex_match(wide, bareFrames))
    {
        // A count too large for 32 bits is refused rather than wrapped.
        const juce::int64 value = text.getLargeIntValue();
        if (text.length() > 10 || value > std::numeric_limits<int32_t>::max())
        {
            out = CDDuration(0);
            return false;
        }
        out = CDDuration((int) value);
        return true;
    }

    if (boost::regex_match(wide, clock))
    {
        // The fixed offsets 0, 3 and 6 hold because the pattern has a fixed width; 02:30:15 gives
        // 2*4500 + 30*75 + 15 = 11265 frames.
        const int m = text.substring(0, 2).getIntValue();
        const int s = text.substring(3, 5).getIntValue();
        const int f = text.substring(6, 8).getIntValue();
        out = CDDuration(m * 4500 + s * 75 + f);
        return true;
    }

    out = CDDuration(0);
    return false;
}
