#pragma once

#include <juce_core/juce_core.h>

#include "model/IndexItem.h"

// Rows of a project as the tests build them by hand.
namespace ProjectRows
{
// A row of `frames` CD frames (plus `leftover` samples) for track and index;
// with a file, the row plays that file.
IndexItemPtr row(int track, int index, int frames, int leftover = 0, const juce::File& file = {},
                 const juce::String& isrc = {});
}
