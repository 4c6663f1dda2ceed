#include "IndexItemsChangeAction.h"

#include "app/MainComponent.h"
#include "editor/CustomGridModel.h"
#include "editor/RowTiming.h"

IndexItemsChangeAction::IndexItemsChangeAction(IndexItemList b, IndexItemList a, IndexItemList* t, MainComponent* o)
    : before(std::move(b)), after(std::move(a)), target(t), owner(o)
{
    if (owner != nullptr && target == &owner->cdItem.items)
        RowTiming::keepSamples(before, after, owner->cdItem.pregapItem->leftoverSamples);
}

IndexItemsChangeAction::~IndexItemsChangeAction()
{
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
    if (owner->gridModel != nullptr)
    {
        owner->gridModel->renumberItems();
        owner->gridModel->updateContent();
    }
    owner->preparePlaylist();
    owner->updateCDTextDisplay(false);
}
