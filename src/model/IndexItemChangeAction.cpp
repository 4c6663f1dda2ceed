/*
 * An undoable edit of one shared row. perform assigns the after snapshot into the pointed-to row
 * and undo assigns before, so every list holding that pointer sees the change. Both then call the
 * owner's rowsChanged, and a null target or owner is skipped.
 */
#include "IndexItemChangeAction.h"

#include "base/ProjectChangeListener.h"

IndexItemChangeAction::IndexItemChangeAction(IndexItemPtr t, IndexItem b, IndexItem a, ProjectChangeListener* o)
    : before(std::move(b)), after(std::move(a)), target(std::move(t)), owner(o)
{
}

IndexItemChangeAction::~IndexItemChangeAction() = default;

bool IndexItemChangeAction::perform()
{
    if (target != nullptr)
        *target = after;
    refresh();
    return true;
}

bool IndexItemChangeAction::undo()
{
    if (target != nullptr)
        *target = before;
    refresh();
    return true;
}

void IndexItemChangeAction::refresh()
{
    if (owner != nullptr)
        owner->rowsChanged();
}
