/*
 * A component that owns the track table and acts as its model. It counts the rows, paints row
 * backgrounds and the red drop marker, and fills each cell with a TableEditor set up from
 * describeCell. Audio rows (the project items) come first, then the data items. Only audio rows
 * can be edited, and only while the owner is neither locked nor playing. Undoable actions, focus
 * and the total length go to the owner. The owner may be null; then nothing locks and actions are
 * dropped.
 */
#include "CustomGridModel.h"

#include "CustomGrid.h"
#include "FocusRelease.h"
#include "TableEditor.h"
#include "TableOwner.h"
#include "model/CDTextFields.h"
#include "model/DiscTiming.h"

const char* const CustomGridModel::menuTooltip = "Rightclick (or Ctrl click) for menu";

CustomGridModel::CustomGridModel(TableOwner* o, CDItem* p) : owner(o), project(p)
{
    insertionRow = -1;
    // The grid gets this object as its model, so its drag and drop code reaches insertionRow
    // through it.
    grid = std::make_unique<CustomGrid>(juce::String(), this, project);
    addAndMakeVisible(*grid);
    grid->setTopLeftPosition(10, 0);

    const int flags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable
                    | juce::TableHeaderComponent::draggable | juce::TableHeaderComponent::appearsOnColumnMenu;
    auto& header = grid->getHeader();
    header.addColumn("Track", trackColumn, 45, 50, 400, flags);
    header.addColumn("Duration", durationColumn, 65, 50, 400, flags);
    // The file name column exists only for individual-file masters, or when there is no owner.
    if (owner == nullptr || owner->getMasterType() == MasterType::individualFiles)
        header.addColumn("File Name", fileNameColumn, 104, 50, 400, flags);
    header.addColumn("ISRC Code", isrcColumn, 104, 50, 400, flags);
    // Only CD-TEXT fields with a positive column id get a column. forColumn maps that id back to
    // the field when a cell is described or committed.
    for (const auto& field : CDTextFields::all())
        if (field.columnId > 0)
            header.addColumn(field.columnName, field.columnId, 120, 50, 400, flags);
}

CustomGridModel::~CustomGridModel()
{
    // The table goes with nothing of it focused: a focused cell editor, as it
    // goes, asks its row about itself, and the row asks the half-destroyed
    // list. (The framework's focus outline may lie among this component's
    // children too; it is the framework's, so only the table is deleted here.)
    FocusRelease::from(*grid);
    grid.reset();
}

int CustomGridModel::getNumRows()
{
    // With fewer than two items the table is empty, even if there are data items. Otherwise, for
    // example, 6 items and 2 data items give 8 rows.
    return project->getItemSize() < 2 ? 0 : project->getItemSize() + project->dataItems.size();
}

void CustomGridModel::paintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected)
{
    const int size = project->getItemSize();
    const bool audioRow = row < size && (size > 1 || ! project->dataItems.isEmpty());
    const bool dataRow = row >= size && ! project->dataItems.isEmpty();
    if (! audioRow && ! dataRow)
        return;

    if (selected)
    {
        const juce::Colour c = findColour(juce::PopupMenu::highlightedBackgroundColourId);
        // Selected rows get a vertical gradient from a brighter highlight at the top down to the
        // highlight colour. A one-pixel lighter line runs along the top edge.
        g.setGradientFill(juce::ColourGradient(c.brighter(1.0f), 0.0f, 1.0f, c, 0.0f, (float) (1 + height), false));
        g.fillRect(1, 1, width - 2, height - 2);
        g.setColour(c.brighter(0.5f));
        g.fillRect(1, 1, width - 2, 1);
    }
    else
    {
        // Unselected audio rows and data rows get different flat colours.
        g.fillAll(juce::Colour(audioRow ? 0xFFCCCCCC : 0xFFEEFFEE));
    }

    if (audioRow)
    {
        g.setColour(juce::Colours::red);
        // insertionRow marks a gap before that row, so the red bar goes along its top. A value
        // equal to the item count draws the bar along the bottom of the last audio row: with 5
        // items, insertionRow 5 marks the bottom of row 4.
        if (row == insertionRow)
            g.fillRect(0, 0, width, 2);
        else if (row == size - 1 && insertionRow == size)
            g.fillRect(0, height - 2, width, 2);
    }
}

// Cell components draw the cells, so nothing is painted here.
void CustomGridModel::paintCell(juce::Graphics&, int, int, int, int, bool) {}

// Works out a cell's text, tooltip and editability from the project alone, with no table or owner
// involved.
CustomGridModel::CellInfo CustomGridModel::describeCell(const CDItem& project, int row, int column)
{
    CellInfo info;
    const int size = project.getItemSize();
    if (row < size)
    {
        if (size < 2)
            return info;
        const auto r = project.getItem(row);
        const auto q = project.getPreviousItem(row);
        // A row starts a track when it is row 0, has no previous item, or follows an item of
        // another track. Only such rows show the track number.
        const bool firstOfTrack = row == 0 || q == nullptr || q->track != r->track;
        switch (column)
        {
            case trackColumn:
                info.text = firstOfTrack ? juce::String(r->track) : juce::String();
                info.tooltipText = info.text.isEmpty() ? juce::String() : "Track " + info.text;
                break;
            case durationColumn:
                info.text = r->length.toString();
                info.tooltipText = info.text + " (" + juce::String(r->length.getTimeInFrames()) + " frames)";
                break;
            case fileNameColumn:
                info.text = r->fileName;
                info.tooltipText = info.text;
                break;
            case isrcColumn:
                info.text = r->isrc;
                info.tooltipText = info.text.isNotEmpty()
                                       ? info.text
                                       : juce::String("ISRC code of the track (must be on the first index of a track)");
                // The ISRC cell opens on row 0, on a track's first row, or wherever a code is
                // already set, so such a code can still be cleared.
                info.editable = row == 0 || firstOfTrack || r->isrc.isNotEmpty();
                break;
            default:
                // A CD-TEXT field: on index 1 of a track, or already filled.
                if (const auto* field = CDTextFields::forColumn(column))
                {
                    info.text = field->get(*r);
                    info.tooltipText = info.text.isNotEmpty() ? info.text : juce::String(field->emptyTooltip);
                    // Row 0 never takes CD-TEXT. Other rows take it on index 1, or when the field
                    // is already filled.
                    info.editable = row != 0 && (r->index == 1 || info.text.isNotEmpty());
                }
                break;
        }
        return info;
    }

    const int d = row - size;
    if (d < 0 || d >= project.dataItems.size())
        return info;
    const auto& r = *project.dataItems[d];
    switch (column)
    {
        case trackColumn:
            // Data rows show a track number only on the first data row. Nothing in this branch
            // marks a data cell editable.
            if (d == 0)
            {
                info.text = juce::String(r.track);
                info.tooltipText = "Track " + info.text;
            }
            break;
        case durationColumn:
            info.text = r.length.toString();
            info.tooltipText = info.text + " (" + juce::String(r.length.getTimeInFrames()) + " frames)";
            break;
        case fileNameColumn:
            info.text = r.fileName;
            info.tooltipText = info.text;
            break;
        case isrcColumn: info.text = r.isrc; break;
        default:
            if (const auto* field = CDTextFields::forColumn(column))
                info.text = field->get(r);
            break;
    }
    return info;
}

juce::String CustomGridModel::cellTooltip(const CellInfo& info, bool lockedOrPlaying)
{
    if (lockedOrPlaying)
        return info.tooltipText;
    // When locked or playing, a cell shows its own tooltip. Otherwise editable cells get no hint,
    // and the rest point to the context menu.
    return info.editable ? juce::String() : juce::String(menuTooltip);
}

juce::MouseCursor::StandardCursorType CustomGridModel::cellCursor(bool editable, bool lockedOrPlaying, MasterType masterType)
{
    // Whole-disc masters and blocked tables use the normal cursor. Otherwise editable cells get an
    // I-beam and the rest get the hand used for dragging tracks.
    if (lockedOrPlaying || isWholeDisc(masterType))
        return juce::MouseCursor::NormalCursor;
    return editable ? juce::MouseCursor::IBeamCursor : juce::MouseCursor::DraggingHandCursor;
}

juce::Component* CustomGridModel::refreshComponentForCell(int row, int column, bool selected, juce::Component* existing)
{
    // The table owns the returned component. Rows past the end delete any old component and get
    // none.
    if (row < 0 || row >= getNumRows())
    {
        delete existing;
        return nullptr;
    }

    // A reused component that is not a TableEditor is deleted and replaced.
    auto* cell = dynamic_cast<TableEditor*>(existing);
    if (cell == nullptr)
    {
        delete existing;
        cell = new TableEditor(grid.get(), juce::String(), project);
    }

    const bool blocked = getLocked();
    auto info = describeCell(*project, row, column);
    const bool audioRow = row < project->getItemSize();
    // Data rows are never editable, whatever describeCell returned.
    info.editable = info.editable && audioRow;
    const bool editable = info.editable && ! blocked;

    if (! editable)
    {
        // Read-only cells get a transparent background, outline and shadow, so they look like
        // plain text on the row.
        for (auto id : { juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId,
                         juce::TextEditor::shadowColourId })
            cell->setColour(id, juce::Colour(0x00000000));
    }
    else
    {
        const juce::Colour edge = selected ? findColour(juce::PopupMenu::highlightedBackgroundColourId)
                                           : juce::Colours::lightblue;
        cell->setColour(juce::TextEditor::backgroundColourId, juce::Colours::white);
        cell->setColour(juce::TextEditor::outlineColourId, edge);
        cell->setColour(juce::TextEditor::shadowColourId, edge);
    }
    // Selected read-only cells use the highlighted text colour to stay readable on the highlight.
    // Editable cells keep the editor's text colour on white.
    const juce::Colour textColour = selected && ! editable ? findColour(juce::PopupMenu::highlightedTextColourId)
                                                           : findColour(juce::TextEditor::textColourId);
    cell->setColour(juce::TextEditor::textColourId, textColour);
    cell->setFont(juce::Font(14.0f, juce::Font::plain));
    cell->setText({}, false);
    cell->setText(info.text, false);
    cell->setTooltip(cellTooltip(info, blocked));
    // Records which cell the reused editor now stands for.
    cell->row = row;
    cell->column = column;
    cell->setReadOnly(! editable);
    cell->setCaretPosition(0);
    cell->setCaretVisible(true);
    cell->setTabKeyUsedAsCharacter(false);
    // A listener that is already registered is not added again, so a reused cell keeps one
    // registration.
    cell->addListener(this);
    cell->setMouseCursor(cellCursor(editable, blocked, owner != nullptr ? owner->getMasterType() : MasterType::individualFiles));
    return cell;
}

juce::var CustomGridModel::getDragSourceDescription(const juce::SparseSet<int>& rows)
{
    // Lists the selected rows as 1-based numbers separated by spaces: rows 0 and 2 give "1 3".
    juce::String text;
    for (int i = 0; i < rows.size(); ++i)
        text << (rows[i] + 1) << ' ';
    return text.trimEnd();
}

void CustomGridModel::resized()
{
    // Leaves a 2-pixel margin around the table and replaces the position set in the constructor.
    grid->setBounds(getLocalBounds().reduced(2));
}

void CustomGridModel::textEditorTextChanged(juce::TextEditor&) {}

void CustomGridModel::textEditorReturnKeyPressed(juce::TextEditor&)
{
    // Moving keyboard focus to the owner takes it away from the cell editor.
    if (owner != nullptr)
        owner->takeKeyboardFocus();
}

void CustomGridModel::textEditorEscapeKeyPressed(juce::TextEditor&) {}
void CustomGridModel::textEditorFocusLost(juce::TextEditor&) {}

// DiscTiming renumbers the tracks and indices and returns the total disc length. The instance
// version below passes that total to the owner.
CDDuration CustomGridModel::renumberItems(CDItem& cd)
{
    return DiscTiming::renumberItems(cd);
}

void CustomGridModel::renumberItems()
{
    const CDDuration total = renumberItems(*project);
    if (owner != nullptr)
        owner->setTotalLength(total);
}

void CustomGridModel::updateContent()
{
    grid->updateContent();
    grid->repaint();
}

void CustomGridModel::selectRow(int row, bool dontScroll, bool deselectOthersFirst)
{
    grid->selectRow(row, dontScroll, deselectOthersFirst);
}

int CustomGridModel::getSelectedRow(int index) const
{
    return grid->getSelectedRow(index);
}

int CustomGridModel::getNumSelectedRows() const
{
    return grid->getNumSelectedRows();
}

bool CustomGridModel::isPlaying() const
{
    return owner != nullptr && owner->isPlaying();
}

bool CustomGridModel::getLocked() const
{
    // Without an owner, the table is never locked.
    return owner != nullptr && (owner->isLocked() || isPlaying());
}

bool CustomGridModel::perform(juce::UndoableAction* action, const juce::String& name, bool newTransaction)
{
    if (owner == nullptr)
    {
        // Without an owner there is no undo manager, so the action is deleted and nothing changes.
        std::unique_ptr<juce::UndoableAction> drop(action);
        return false;
    }
    return owner->perform(action, name, newTransaction);
}

juce::TableHeaderComponent& CustomGridModel::getHeader()
{
    return grid->getHeader();
}
