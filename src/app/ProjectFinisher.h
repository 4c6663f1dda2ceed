#pragma once

#include <juce_core/juce_core.h>

#include "model/MasterType.h"
#include "model/TrackSource.h"

class CDItem;
class FinishOperations;
class WorkflowState;
class WorkflowView;

// Turns the edited project into the master: validates it, keeps the edited
// rows as the snapshot, writes the image set into a fresh working folder,
// adds "Filetype.txt" and reloads the project from what was written.
class ProjectFinisher
{
public:
    ProjectFinisher(WorkflowState& state, CDItem& project, WorkflowView& view, FinishOperations& operations);

    bool finishProject();

    // The folder that holds the working folders.
    static juce::File temporaryFolder();

    // A new working-folder name: eight lower-case hexadecimal digits.
    static juce::String makeFolderName();

    // "Mastertype: Audio CD" (a copied CD or an opened DDP set) or
    // "Mastertype: Individual Files".
    static juce::String fileTypeText(MasterType masterType);

    // The box after a finish whose conversion clipped samples or met samples
    // that are not numbers: one line per such track. Empty when there is none.
    static const char* const lostSamplesTitle;
    static juce::String lostSamplesMessage(const TrackSources& sources);

private:
    WorkflowState& state;
    CDItem& project;
    WorkflowView& view;
    FinishOperations& operations;
};
