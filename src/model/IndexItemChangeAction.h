#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "IndexItem.h"

class ProjectChangeListener;

// Replaces the contents of one row (a row of a list or a fixed row).
class IndexItemChangeAction : public juce::UndoableAction
{
public:
    IndexItemChangeAction(IndexItemPtr target, IndexItem before, IndexItem after, ProjectChangeListener* owner);
    ~IndexItemChangeAction() override;

    bool perform() override;
    bool undo() override;

private:
    void refresh();

    IndexItem before;
    IndexItem after;
    IndexItemPtr target;
    ProjectChangeListener* owner;
};
