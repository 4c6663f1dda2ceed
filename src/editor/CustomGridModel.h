#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "model/CDItem.h"
#include "model/MasterType.h"

class TableOwner;
class CustomGrid;

// The track table: one table row per row of the disc project (the pregap row,
// the audio rows, then the data rows), and the row timing of the disc.
class CustomGridModel : public juce::TableListBoxModel,
                        public juce::Component,
                        public juce::TextEditor::Listener
{
public:
    // The columns of their own; the CD-TEXT columns follow the ISRC column
    // as the text field table (CDTextFields) lists them, under its column
    // ids: the title and performer ids are named here for the code that
    // commits to them.
    enum ColumnIds { trackColumn = 1, durationColumn = 5, fileNameColumn = 6, isrcColumn = 7, titleColumn = 8,
                     performerColumn = 9 };

    CustomGridModel(TableOwner* owner, CDItem* project);
    ~CustomGridModel() override;

    int getNumRows() override;
    void paintRowBackground(juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell(juce::Graphics&, int row, int column, int width, int height, bool selected) override;
    juce::Component* refreshComponentForCell(int row, int column, bool selected, juce::Component* existing) override;
    juce::var getDragSourceDescription(const juce::SparseSet<int>& rows) override;
    void resized() override;
    void textEditorTextChanged(juce::TextEditor&) override;
    void textEditorReturnKeyPressed(juce::TextEditor&) override;
    void textEditorEscapeKeyPressed(juce::TextEditor&) override;
    void textEditorFocusLost(juce::TextEditor&) override;

    // Renumbers tracks and indexes, sets every row's start and the lead-out
    // times, and shows the disc's total length.
    void renumberItems();
    void updateContent();
    void selectRow(int row, bool dontScroll = false, bool deselectOthersFirst = true);
    int getSelectedRow(int index = 0) const;
    int getNumSelectedRows() const;
    bool getLocked() const;
    bool isPlaying() const;
    bool perform(juce::UndoableAction* action, const juce::String& name, bool newTransaction);

    juce::TableHeaderComponent& getHeader();
    CustomGrid& getGrid() { return *grid; }
    TableOwner* getOwner() const { return owner; }

    // The row timing on its own: works on the project in place and returns the
    // start of the final lead-out (the disc's total length).
    static CDDuration renumberItems(CDItem& project);

    // What a cell shows, by the table's rules.
    struct CellInfo
    {
        juce::String text;
        juce::String tooltipText;  // the cell's own tooltip text
        bool editable = false;     // by the column's rule (locking and playback aside)
    };
    static CellInfo describeCell(const CDItem& project, int row, int column);

    // The tooltip shown over a cell, and its mouse cursor.
    static juce::String cellTooltip(const CellInfo& info, bool lockedOrPlaying);
    static juce::MouseCursor::StandardCursorType cellCursor(bool editable, bool lockedOrPlaying, MasterType masterType);

    static const char* const menuTooltip;

    int insertionRow = -1;

private:
    TableOwner* owner;
    CDItem* project;
    std::unique_ptr<CustomGrid> grid;
};
