#pragma once

#include <juce_core/juce_core.h>

// What the step buttons ask of the rest of the program besides the upload:
// playback, the project, loading, finishing and burning. The main component
// implements it; each operation shows its own boxes.
class StepOperations
{
public:
    virtual ~StepOperations() = default;

    virtual void pausePlayback() = 0;                        // stops the transport, keeping its position
    virtual void newProject() = 0;
    virtual bool importAudioDisc(juce::File folder) = 0;     // copies an audio CD into the project
    virtual bool openDDPSet() = 0;                           // asks for a DDP image set, verifies and opens it
    virtual int getSelectedRow() const = 0;                  // the table's selected row, -1 when none
    virtual bool importTrack(int selectedRow) = 0;           // asks for files and adds them at the row
    virtual bool finishProject() = 0;
    virtual bool exportAudioDisc() = 0;                      // burns a test CD
    virtual bool preparePlaylist() = 0;
    virtual void quitProgram() = 0;                          // "No - Exit Software"
};
