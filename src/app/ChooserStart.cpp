/*
 * Keeps, for the program's run, the folder a chooser opens in: an explicit request wins, then the
 * remembered folder while it is still a directory, then the home folder.
 */
#include "ChooserStart.h"

namespace
{
juce::File& lastFolder()
{
    static juce::File folder;
    return folder;
}
}

juce::File ChooserStart::folderFor(const juce::File& requested)
{
    if (requested != juce::File())
        return requested;
    if (lastFolder() != juce::File() && lastFolder().isDirectory())
        return lastFolder();
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory);
}

void ChooserStart::remember(const juce::File& chosen)
{
    if (chosen == juce::File())
        return;
    // A chosen file stands for the folder that holds it.
    lastFolder() = chosen.isDirectory() ? chosen : chosen.getParentDirectory();
}

void ChooserStart::forget()
{
    lastFolder() = juce::File();
}
