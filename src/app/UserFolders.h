#pragma once

#include <juce_core/juce_core.h>

// Where the program keeps its files on this system: the settings folder
// ($XDG_CONFIG_HOME/Zelvo_Plindor) and the private cache folder
// ($XDG_CACHE_HOME/Zelvo_Plindor, mode 0700) that holds working folders and
// temporary audio.
class UserFolders
{
public:
    static juce::String applicationFolderName();  // "Zelvo_Plindor"
    static juce::File settingsFile();
    static juce::File olderSettingsFile();
    static juce::File cacheFolder();  // created on demand, private to the user
};
