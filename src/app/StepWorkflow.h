#pragma once

#include <juce_core/juce_core.h>

class CDItem;
class FinishOperations;
class StepOperations;
class UploadOperations;
class WorkflowState;
class WorkflowView;

// The three step buttons: Step 1 loads the audio after the customer is
// identified, Step 2 burns a test CD and becomes "Make Changes", Step 3
// uploads the finished master, with a disc number for a multi-disc set.
// The state lives in WorkflowState; the window and the operations of the
// other parts of the program are reached through narrow interfaces, so
// tests can drive every path.
class StepWorkflow
{
public:
    StepWorkflow(WorkflowState& state, CDItem& project, WorkflowView& view, StepOperations& operations,
                 UploadOperations& upload);

    void step1();
    void step2();
    void step3();

    // Finishes the project as Step 2 does before it burns (playback paused,
    // the same validation and boxes) and locks it with "Make Changes" on.
    // True at once for a project finished already; false when it is refused.
    bool finishAndLock();

    // The folder where a copied CD's temporary files go.
    static juce::File temporaryFolder();

private:
    bool askClientInformation();
    bool askTrackSpacing();
    bool askDiscNumber();
    // Locks or unlocks the project: the disc text fields follow.
    void setLocked(bool shouldLock);
    void backToEditing();  // every step button on, Step 2 "Burn Test CD"

    WorkflowState& state;
    CDItem& project;
    WorkflowView& view;
    StepOperations& operations;
    UploadOperations& upload;
};
