#include "IndexItemChangeAction.h"

#include "app/MainComponent.h"
#include "editor/CustomGridModel.h"

IndexItemChangeAction::IndexItemChangeAction(IndexItemPtr t, IndexItem b, IndexItem a, MainComponent* o)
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
    if (owner == nullptr)
        return;
    if (owner->gridModel != nullptr)
    {
        owner->gridModel->renumberItems();
        owner->gridModel->updateContent();
    }
    owner->preparePlaylist();
}
