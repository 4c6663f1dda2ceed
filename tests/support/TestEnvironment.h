#pragma once

#include <juce_core/juce_core.h>

// Gives the test process its own home, settings and cache folders.
class TestEnvironment
{
public:
    static void isolateUserFolders();
    static void removeUserFolders();
    static juce::File root();

    // A fresh empty folder under the test root.
    static juce::File freshFolder(const juce::String& name);
};
