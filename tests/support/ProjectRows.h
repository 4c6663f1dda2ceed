#pragma once

#include <juce_core/juce_core.h>

#include "model/IndexItem.h"

class CDItem;

// Rows of a project as the tests build them by hand.
namespace ProjectRows
{
// A row of `frames` CD frames (plus `leftover` samples) for track and index;
// with a file, the row plays that file.
IndexItemPtr row(int track, int index, int frames, int leftover = 0, const juce::File& file = {},
                 const juce::String& isrc = {});

// Appends a row of `frames` CD frames after the project's last row, with its
// start on the disc.
IndexItemPtr append(CDItem& cd, int track, int index, int frames = 750);

// A valid disc: track 1 (pregap + 10 s), track 2 (2 s pause + 10 s), track 3
// (10 s).
void threeTracks(CDItem& cd);
}
