#pragma once

#include <juce_core/juce_core.h>

// Where a file chooser opens when its caller names no folder: the folder of
// the last choice made in this run, or the home folder (never the program's
// working folder, which says nothing about the user's files).
class ChooserStart
{
public:
    static juce::File folderFor(const juce::File& requested);

    // Called with what the user chose (files or a folder).
    static void remember(const juce::File& chosen);

    static void forget();
};
