/*
 * A table list box for the track rows that is also a drop target for drags of its own selected
 * tracks. While a drag hovers, it keeps the model's insertionRow current so the model paints the
 * marker. On drop, it hands the selection and the insertion point to TrackDrop.
 */
#include "CustomGrid.h"

#include "CustomGridModel.h"
#include "TrackDrop.h"
#include "TableOwner.h"

namespace
{
// Returns null when the table's model is not a CustomGridModel; each caller checks for that.
CustomGridModel* gridModelOf(juce::TableListBoxModel* m)
{
    return dynamic_cast<CustomGridModel*>(m);
}
}

CustomGrid::CustomGrid(const juce::String& name, juce::TableListBoxModel* m, CDItem* p)
    : juce::TableListBox(name, m), model(m), project(p)
{
}

CustomGrid::~CustomGrid() = default;

bool CustomGrid::perform(juce::UndoableAction* action, const juce::String& name, bool newTransaction)
{
    if (auto* gm = gridModelOf(model))
        return gm->perform(action, name, newTransaction);
    // The action passes to this method either way. Without a grid model it is deleted.
    std::unique_ptr<juce::UndoableAction> drop(action);
    return false;
}

void CustomGrid::selectedRowsChanged(int lastRowSelected)
{
    // Data rows, at or past getItemSize, never reach the callback.
    if (lastRowSelected >= 0 && lastRowSelected < project->getItemSize() && onAudioRowSelected)
        onAudioRowSelected(lastRowSelected);
}

bool CustomGrid::isInterestedInDragSource(const SourceDetails&)
{
    auto* gm = gridModelOf(model);
    if (gm == nullptr || gm->getOwner() == nullptr)
        return false;
    const int first = getSelectedRow(0);
    // Drags are accepted only for a selection starting on an audio row, only for individual-file
    // masters, and only while the table is neither locked nor playing.
    return first >= 0 && first < project->getItemSize() && gm->getOwner()->getMasterType() == MasterType::individualFiles && ! gm->getLocked();
}

void CustomGrid::itemDragEnter(const SourceDetails&) {}

void CustomGrid::itemDragMove(const SourceDetails& details)
{
    auto* gm = gridModelOf(model);
    if (gm == nullptr)
        return;
    const int ins = getInsertionIndexForPosition(details.localPosition.x, details.localPosition.y);
    const int previous = gm->insertionRow;
    // TrackDrop turns the raw insertion index into the marked row. A repaint follows only when
    // that row changes.
    gm->insertionRow = TrackDrop::hoverInsertionRow(*project, ins, previous);
    getViewport()->autoScroll(details.localPosition.x, details.localPosition.y, 10, 10);
    if (gm->insertionRow != previous)
        repaint();
}

void CustomGrid::itemDragExit(const SourceDetails&)
{
    if (auto* gm = gridModelOf(model))
        gm->insertionRow = -1;
    repaint();
}

void CustomGrid::itemDropped(const SourceDetails&)
{
    auto* gm = gridModelOf(model);
    if (gm == nullptr || gm->getOwner() == nullptr)
        return;
    auto* owner = gm->getOwner();
    owner->takeKeyboardFocus();

    const int first = getSelectedRow(0);
    const int count = getNumSelectedRows();
    // Read before it is cleared, so the marker is gone whatever drop returns.
    const int insertion = gm->insertionRow;
    gm->insertionRow = -1;

    const int pause = owner->getProjectSettings().defaultPause;
    const int select = TrackDrop(*project, owner->getUndoManager(), owner).drop(first, count, insertion, pause);
    // A negative result means there is no row to select.
    if (select >= 0)
    {
        gm->updateContent();
        selectRow(select);
    }
    repaint();
}
