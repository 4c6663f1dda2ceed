#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "base/ProjectChangeListener.h"
#include "base/ProjectSettings.h"
#include "model/CDDuration.h"
#include "model/MasterType.h"

// What the track table and its editors need from the component that holds
// them: the one undo history, the state that blocks edits, the operations of
// the table's pop-up menu and the total-length display. The main component
// implements it; tests drive the editor classes with none.
class TableOwner : public ProjectChangeListener
{
public:
    ~TableOwner() override = default;

    virtual juce::UndoManager& getUndoManager() = 0;
    // Every undoable edit passes here (a new transaction first when asked).
    virtual bool perform(juce::UndoableAction* action, juce::String name, bool newTransaction) = 0;

    virtual MasterType getMasterType() const = 0;
    virtual bool isLocked() const = 0;      // the project is finished
    virtual bool isPlaying() const = 0;     // the transport plays

    virtual void setTotalLength(CDDuration length) = 0;
    virtual void addPause(int row) = 0;
    virtual void deleteTrack(int row) = 0;

    // Takes the keyboard focus back from the table (after a drop or Return).
    virtual void takeKeyboardFocus() = 0;

    // The stored settings the table's rules read, as they are now.
    virtual ProjectSettings getProjectSettings() const = 0;
};
