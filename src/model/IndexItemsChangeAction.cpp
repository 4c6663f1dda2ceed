/*
 * Undoable replacement of a whole row list. perform and undo clear the target and refill it with
 * the after or before pointers, then tell the owner that both rows and disc text changed.
 */
#include "IndexItemsChangeAction.h"

#include "CDItem.h"
#include "RowTiming.h"
#include "base/ProjectChangeListener.h"

IndexItemsChangeAction::IndexItemsChangeAction(IndexItemList b, IndexItemList a, IndexItemList* t, ProjectChangeListener* o)
    : before(std::move(b)), after(std::move(a)), target(t), owner(o)
{
    auto* project = owner != nullptr ? owner->getChangedProject() : nullptr;
    // The target is compared by address, so only the project's own audio list gets its after rows
    // fixed by RowTiming, with the pregap row's leftover samples passed in. Data rows stay as
    // given.
    if (project != nullptr && target == &project->items)
        RowTiming::keepSamples(before, after, project->pregapItem->leftoverSamples);
}

IndexItemsChangeAction::~IndexItemsChangeAction()
{
    // Drops this action's references to the rows.
    before.clear();
    after.clear();
}

bool IndexItemsChangeAction::perform()
{
    install(after);
    return true;
}

bool IndexItemsChangeAction::undo()
{
    install(before);
    return true;
}

void IndexItemsChangeAction::install(const IndexItemList& rows)
{
    if (target != nullptr)
    {
        target->clear();
        target->addArray(rows);
    }
    if (owner == nullptr)
        return;
    owner->rowsChanged();
    owner->discTextChanged();
}
