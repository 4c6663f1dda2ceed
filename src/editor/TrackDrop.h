#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "model/CDItem.h"

class ProjectChangeListener;

// Moving tracks by drag and drop, without a window: the insertion mark's
// snapping to track boundaries and the rearrangement of the rows at the drop,
// recorded as one undo transaction "Drop tracks". Rows and positions are the
// table's (0 the pregap row). Tests drive it directly (owner may be null).
class TrackDrop
{
public:
    TrackDrop(CDItem& project, juce::UndoManager& undoManager, ProjectChangeListener* owner = nullptr);

    // The insertion row while hovering: ins (the row before which a drop
    // would land) when it lies at the top, past the last audio row or at the
    // start of a track; otherwise the current mark stays.
    static int hoverInsertionRow(const CDItem& project, int ins, int current);

    // Moves the selected block (count rows from table row first) before table
    // row insertion. Only whole audio tracks move; the pregap row stays. A
    // track leaving the top gets a pause row of defaultPause frames (none when
    // 0) carrying track 1's ISRC; the track arriving at the top loses its
    // pause row and gives its ISRC to the pregap row. Returns the table row to
    // select, or -1 when the drop changes nothing.
    int drop(int first, int count, int insertion, int defaultPause);

private:
    bool perform(juce::UndoableAction* action, const juce::String& name, bool newTransaction);
    // The steps of drop(). The block of whole audio tracks that the rows
    // first..first+count-1 touch, from table row s to one before end; false
    // when it holds none.
    bool wholeTracks(int first, int count, int& s, int& end) const;
    // Where a block dropped before `insertion` lands: behind the pregap row,
    // at the start of a track or after the last audio row.
    int landingRow(int insertion) const;
    // The project's rows become copies, with the n rows from s moved before d.
    void moveRows(int s, int n, int d);
    // The track at table row h, no longer first, gets a pause row of its own
    // (none when defaultPause is 0), or its first row takes track 1's ISRC
    // from the pregap row.
    void giveOwnStart(int h, int defaultPause);

    CDItem& project;
    juce::UndoManager& undoManager;
    ProjectChangeListener* owner;
};
