/*
 * Builds the texts shown for a TrackSource: its format summary, its lost-sample summary, and the
 * comma-grouped counts that the summary uses.
 */
#include "TrackSource.h"

juce::String TrackSource::describe() const
{
    if (fileName.isEmpty())
        return {};
    return format.describe() + (converted ? ", converted" : "");
}

juce::String TrackSource::lossText() const
{
    juce::StringArray parts;
    if (clippedSamples > 0)
        parts.add(grouped(clippedSamples) + (clippedSamples == 1 ? " sample clipped" : " samples clipped"));
    if (nonFiniteSamples > 0)
        parts.add(grouped(nonFiniteSamples) + (nonFiniteSamples == 1 ? " sample" : " samples")
                  + " not a number or infinite, played as silence");
    return parts.joinIntoString(", ");
}

juce::String TrackSource::grouped(juce::int64 n)
{
    const auto digits = juce::String(n);
    juce::String out;
    for (int i = 0; i < digits.length(); ++i)
    {
        // A comma goes before a digit when a multiple of three digits follow it, but never right
        // after a minus sign: "1234567" gives "1,234,567" and "-1234" gives "-1,234".
        if (i > 0 && digits[i - 1] != '-' && (digits.length() - i) % 3 == 0)
            out << ",";
        out << digits[i];
    }
    return out;
}
