#pragma once

#include <functional>

#include <juce_core/juce_core.h>

#include "model/MasterType.h"

class MainComponent;
class CDItem;

// Turns the edited project into the master: validates it, keeps the edited
// rows as the snapshot, writes the image set into a fresh working folder,
// adds "Filetype.txt" and reloads the project from what was written.
class ProjectFinisher
{
public:
    struct Hooks
    {
        std::function<int()> checkDisc;                      // 0 refuses
        std::function<bool(const juce::File&)> exportDDP;    // writes the set
        std::function<bool(const juce::File&)> importDDP;    // reloads the project from it
        // After a failed reload the edited project is back: show and play it again.
        std::function<void()> restored;
    };

    ProjectFinisher(MainComponent& owner, Hooks hooks);

    bool finishProject();

    // The folder that holds the working folders.
    static juce::File temporaryFolder();

    // A new working-folder name: eight lower-case hexadecimal digits.
    static juce::String makeFolderName();

    // Whether the image set gets a CD-TEXT file: any disc string, a genre, or
    // any track string (ISRC, MCN and language don't count).
    static bool hasCDText(const CDItem& cd);

    // "Mastertype: Audio CD" or "Mastertype: Individual Files".
    static juce::String fileTypeText(MasterType masterType);

private:
    MainComponent& main;
    Hooks hooks;
};
