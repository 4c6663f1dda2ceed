#pragma once

#include <functional>

#include <juce_core/juce_core.h>

class MainComponent;

// The three step buttons: Step 1 loads the audio after the customer is
// identified, Step 2 burns a test CD and becomes "Make Changes", Step 3
// uploads the finished master, with a disc number for a multi-disc set.
// The state lives in the main component; the operations of other parts of
// the program are reached through hooks, so tests can drive every path.
class StepWorkflow
{
public:
    struct Hooks
    {
        std::function<bool()> verifyUser;                          // VerifyUser with the typed identifiers
        std::function<void()> newProject;
        std::function<bool(const juce::File&)> importAudioDisc;    // copy an audio CD into the folder
        std::function<bool(int)> importTrack;                      // ask for files, add them at a row
        std::function<bool()> finishProject;
        std::function<bool()> exportAudioDisc;                     // burn a test CD
        std::function<bool(int)> emptyFTPfolder;
        std::function<bool(const juce::File&, int)> exportFTP;
        std::function<bool()> startRemoteActivity;                 // CreateActivities
        std::function<void()> stopPlayback;                        // remembers the position, stops
        std::function<void()> refresh;                             // renumber, table, disc fields
        std::function<void()> preparePlaylist;
        std::function<int()> selectedRow;                          // -1 when none
        std::function<void()> quit;
    };

    StepWorkflow(MainComponent& owner, Hooks hooks);

    void step1();
    void step2();
    void step3();

    // Locks or unlocks the project: the disc text fields follow.
    void setLocked(bool shouldLock);
    void setStep2Mode(bool makeChanges);

    // The folder where a copied CD's temporary files go.
    static juce::File temporaryFolder();

private:
    bool askClientInformation();
    bool askTrackSpacing();
    bool askDiscNumber();
    void restoreSnapshot();
    void backToEditing();  // unlocked, every step button on, Step 2 "Burn Test CD"

    MainComponent& main;
    Hooks hooks;
};
