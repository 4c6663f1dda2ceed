#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "model/CDItem.h"
#include "model/MasterType.h"

class CustomGridModel;

// One cell of the track table: a small text editor. Editable cells commit
// their text when they lose the keyboard focus (CellCommit); read-only cells
// are the table's handles: a click selects the rows of the clicked track, a
// drag starts moving the selection, the pop-up click opens the track menu.
class TableEditor : public juce::TextEditor
{
public:
    TableEditor(juce::TableListBox* grid, const juce::String& name, CDItem* project);
    ~TableEditor() override;

    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void paint(juce::Graphics&) override;
    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;

    bool perform(juce::UndoableAction* action, const juce::String& name, bool newTransaction);

    // The table rows a click on table row `row` selects: the rows of its
    // track (row 0 and the first track together), or every data row.
    static juce::SparseSet<int> rowsOfTrack(const CDItem& project, int row);

    // Track menu: "Delete Track" and "Add Track Spacing".
    enum MenuIds { deleteTrackId = 2, addSpacingId = 4 };
    // Whether the menu opens at all.
    static bool menuOffered(bool lockedOrPlaying, MasterType masterType);
    // Whether "Add Track Spacing" is enabled for the selected row sel: an
    // index-1 row that starts its track (a track without a pause row).
    static bool canAddSpacing(const CDItem& project, int sel);
    // Carries out a menu choice for the selected row sel.
    void menuChosen(int id, int sel);

    juce::TableListBox* grid;
    CustomGridModel* model;
    CDItem* project;
    bool dragging = false;
    int row = 0;
    int column = 0;
    juce::String focusText;

private:
    bool isPopupClick(const juce::MouseEvent&) const;
    void showMenu();
    MasterType masterType() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TableEditor)
};
