/*
 * Builds the program's settings and cache paths from the XDG base-directory variables, falling
 * back to folders below the home directory, and gives the path of the settings file used earlier.
 */
#include "UserFolders.h"

#include <sys/stat.h>

namespace
{
juce::File xdgFolder(const char* variable, const char* fallbackBelowHome)
{
    // Only an absolute value counts; an unset, empty or relative variable falls back to the folder
    // below home, so an unset XDG_CONFIG_HOME gives ~/.config.
    const juce::String value = juce::SystemStats::getEnvironmentVariable(variable, {});
    if (value.isNotEmpty() && juce::File::isAbsolutePath(value))
        return juce::File(value);
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(fallbackBelowHome);
}
}

juce::String UserFolders::applicationFolderName()
{
    return "Zelvo_Plindor";
}

juce::File UserFolders::settingsFile()
{
    return xdgFolder("XDG_CONFIG_HOME", ".config")
        .getChildFile(applicationFolderName())
        .getChildFile(applicationFolderName() + ".settings");
}

juce::File UserFolders::olderSettingsFile()
{
    // Where earlier builds on this system kept the file: the framework's own
    // default folder in the home directory.
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory)
        .getChildFile(applicationFolderName())
        .getChildFile(applicationFolderName() + ".settings");
}

juce::File UserFolders::cacheFolder()
{
    const juce::File folder = xdgFolder("XDG_CACHE_HOME", ".cache").getChildFile(applicationFolderName());
    if (! folder.isDirectory())
        folder.createDirectory();
    ::chmod(folder.getFullPathName().toRawUTF8(), 0700);
    return folder;
}
