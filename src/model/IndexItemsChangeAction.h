#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "IndexItem.h"

class ProjectChangeListener;

// Replaces a whole row list (the project's audio rows or data rows). Holds
// references to the rows of both lists.
class IndexItemsChangeAction : public juce::UndoableAction
{
public:
    // When target is the owner's audio row list, the rows of `after` that are
    // new copies get the length and leftover that keep every file's samples
    // complete in their new arrangement.
    IndexItemsChangeAction(IndexItemList before, IndexItemList after, IndexItemList* target, ProjectChangeListener* owner);
    ~IndexItemsChangeAction() override;

    bool perform() override;
    bool undo() override;

private:
    void install(const IndexItemList& rows);

    IndexItemList before;
    IndexItemList after;
    IndexItemList* target;
    ProjectChangeListener* owner;
};
