/*
 * An undoable action that holds the old and new text of one disc-level string, a pointer to that
 * string, and the ProjectChangeListener passed in as owner.
 */
#pragma once

#include <juce_data_structures/juce_data_structures.h>

class ProjectChangeListener;

// Replaces one disc-level string (title, performer or MCN).
class DiscCDTextStringChangeAction : public juce::UndoableAction
{
public:
    DiscCDTextStringChangeAction(juce::String* target, juce::String oldValue, juce::String newValue,
                                 ProjectChangeListener* owner);
    ~DiscCDTextStringChangeAction() override;

    bool perform() override;
    bool undo() override;

private:
    juce::String oldValue;
    juce::String newValue;
    juce::String* target;
    ProjectChangeListener* owner;
};
