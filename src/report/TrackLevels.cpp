#include "TrackLevels.h"

#include <cmath>

juce::String TrackLevels::format(double value, int decimals)
{
    if (std::isnan(value))
        return "-";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "+inf";
    // Rounding may give "-0.0": a level just below zero prints as 0.0.
    auto text = juce::String(value, juce::jmax(0, decimals));
    if (text.startsWithChar('-') && text.containsOnly("-0."))
        text = text.substring(1);
    return text;
}
