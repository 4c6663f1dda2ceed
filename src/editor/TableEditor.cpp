#include "TableEditor.h"

#include "CellCommit.h"
#include "CustomGridModel.h"
#include "TableOwner.h"

TableEditor::TableEditor(juce::TableListBox* g, const juce::String& name, CDItem* p)
    : juce::TextEditor(name, 0), grid(g), model(g != nullptr ? dynamic_cast<CustomGridModel*>(g->getModel()) : nullptr),
      project(p)
{
}

TableEditor::~TableEditor() = default;

bool TableEditor::perform(juce::UndoableAction* action, const juce::String& name, bool newTransaction)
{
    if (model == nullptr)
    {
        std::unique_ptr<juce::UndoableAction> drop(action);
        return false;
    }
    return model->perform(action, name, newTransaction);
}

MasterType TableEditor::masterType() const
{
    auto* owner = model != nullptr ? model->getOwner() : nullptr;
    return owner != nullptr ? owner->getMasterType() : MasterType::individualFiles;
}

juce::SparseSet<int> TableEditor::rowsOfTrack(const CDItem& project, int row)
{
    juce::SparseSet<int> rows;
    const int size = project.getItemSize();
    if (row < 0)
        return rows;
    if (row < size)
    {
        const int track = project.getItem(row)->track;
        int first = row, end = row + 1;
        while (first > 0 && project.getItem(first - 1)->track == track)
            --first;
        while (end < size && project.getItem(end)->track == track)
            ++end;
        rows.addRange({ first, end });
    }
    else if (row < size + project.dataItems.size())
    {
        rows.addRange({ size, size + project.dataItems.size() });
    }
    return rows;
}

bool TableEditor::menuOffered(bool lockedOrPlaying, MasterType type)
{
    return ! lockedOrPlaying && ! isWholeDisc(type);
}

bool TableEditor::canAddSpacing(const CDItem& project, int sel)
{
    if (sel <= 0 || sel >= project.getItemSize())
        return false;
    const auto r = project.getItem(sel);
    return r->index == 1 && project.getPreviousItem(sel)->track != r->track;
}

void TableEditor::menuChosen(int id, int sel)
{
    auto* owner = model != nullptr ? model->getOwner() : nullptr;
    if (owner == nullptr || project == nullptr || sel < 0 || model->isPlaying())
        return;
    if (project->getItemSize() < 2 && project->dataItems.isEmpty())
        return;
    if (id == addSpacingId)
        owner->addPause(sel);
    else if (id == deleteTrackId)
        owner->deleteTrack(sel);
}

bool TableEditor::isPopupClick(const juce::MouseEvent& e) const
{
    return e.mods.isPopupMenu() || e.mods.isCtrlDown();
}

void TableEditor::showMenu()
{
    if (model == nullptr || ! menuOffered(model->getLocked(), masterType()))
        return;
    const int sel = grid->getSelectedRow(0);
    juce::PopupMenu menu;
    menu.addItem(deleteTrackId, "Delete Track");
    menu.addItem(addSpacingId, "Add Track Spacing", canAddSpacing(*project, sel));
    const int chosen = menu.showMenu(juce::PopupMenu::Options().withTargetComponent(this));
    if (chosen != 0)
        menuChosen(chosen, sel);
}

void TableEditor::mouseDown(const juce::MouseEvent& e)
{
    if (! isReadOnly())
    {
        juce::TextEditor::mouseDown(e);
        return;
    }
    if (isPopupClick(e))
    {
        showMenu();
        return;
    }

    dragging = false;
    if (model == nullptr || grid == nullptr)
        return;
    const bool audioRow = row < project->getItemSize();
    if (! model->getLocked())
    {
        grid->setMultipleSelectionEnabled(true);
        grid->selectRow(row);
        const auto rows = rowsOfTrack(*project, row);
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i] != row)
                grid->selectRow(rows[i], true, false);
    }
    else if (audioRow)
    {
        grid->selectRow(row);
    }
}

void TableEditor::mouseUp(const juce::MouseEvent& e)
{
    if (! isReadOnly())
    {
        juce::TextEditor::mouseUp(e);
        return;
    }
    if (grid == nullptr || model == nullptr)
        return;
    grid->setMultipleSelectionEnabled(false);
    if (! model->isPlaying() && ! dragging && ! isPopupClick(e))
        grid->selectRow(row);
}

void TableEditor::mouseDrag(const juce::MouseEvent& e)
{
    if (! isReadOnly())
    {
        juce::TextEditor::mouseDrag(e);
        return;
    }
    if (! isEnabled() || model == nullptr || grid == nullptr || model->getLocked() || e.mouseWasClicked()
        || dragging)
        return;

    const auto selected = grid->getSelectedRows();
    if (selected.isEmpty())
        return;
    const juce::var description = model->getDragSourceDescription(selected);
    if (description.toString().isEmpty())
        return;

    dragging = true;
    // The table's own drag: the rows' picture keeps its place under the
    // pointer instead of being centred on it. The table takes the picture's
    // offset from the event's position, so it is given the press: the drag
    // begins a few pixels of movement later, which would shift the picture.
    if (juce::DragAndDropContainer::findParentDragContainerFor(this) != nullptr)
        grid->startDragAndDrop(e.withNewPosition(e.mouseDownPosition), selected, description, true);
}

void TableEditor::paint(juce::Graphics& g)
{
    getLookAndFeel().fillTextEditorBackground(g, getWidth(), getHeight(), *this);
    if (isReadOnly() && ! getHighlightedRegion().isEmpty())
        setHighlightedRegion({ 0, 0 });
}

void TableEditor::focusGained(FocusChangeType cause)
{
    juce::TextEditor::focusGained(cause);
    // The text as it stands now, also in a cell that Tab passes over: the
    // cell is reused for other rows, and a text kept from an earlier row
    // would look like an edit when the focus leaves.
    focusText = getText();
    if (isReadOnly() && cause == focusChangedByTabKey)
        moveKeyboardFocusToSibling(true);
}

void TableEditor::focusLost(FocusChangeType cause)
{
    juce::TextEditor::focusLost(cause);
    const juce::String text = getText();
    if (text == focusText || project == nullptr)
        return;
    // A read-only cell (any cell of a locked project) never changes the
    // project, whatever text it shows: a text typed before the project was
    // locked gives way to the stored one.
    if (isReadOnly())
    {
        focusText = text;
        if (model != nullptr)
            model->updateContent();
        return;
    }
    focusText = text;  // committed (or refused) once

    auto* owner = model != nullptr ? model->getOwner() : nullptr;
    if (owner != nullptr)
    {
        CellCommit(*project, owner->getUndoManager(), owner).commit(row, column, text);
        if (model != nullptr)
            model->updateContent();
    }
}
