#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "model/CDItem.h"
#include "model/CDTextFields.h"

class TableOwner;

// What happens when a table cell's new text is committed: the checks of the
// ISRC and CD-TEXT cells, the undoable change of the row, and the two fills
// offered at the top of the table (an incrementing ISRC series for every
// track, one performer for every track). Works without a window: the table's
// cell editor calls it, tests drive it directly (owner may be null).
class CellCommit
{
public:
    CellCommit(CDItem& project, juce::UndoManager& undoManager, TableOwner* owner = nullptr);

    // Commits text into the cell of table row `row` and column id `column`.
    // Returns true when the project changed (one undo transaction).
    bool commit(int row, int column, const juce::String& text);

    // The ISRC as stored: dashes removed, upper case.
    static juce::String normaliseISRC(const juce::String& text);

    // Step of the incrementing ISRC series for the "incISRC" setting.
    static int isrcStep(int setting);

    // The ISRC of every position of the series: first is the code of track 1
    // (empty: every code goes), tracks the track number of each position in
    // disc order (the pregap row first). A track's first position gets the
    // next code, its other positions none; the designation code wraps from
    // 99999 to 00000.
    static juce::StringArray isrcSeries(const juce::String& first, const juce::Array<int>& tracks, int step);

    static const char* const invalidISRCMessage;
    static const char* const tooLongMessage;
    static const char* const notLatin1Message;

private:
    bool commitISRC(int row, const juce::String& text);
    bool commitCDText(int row, const CDTextFields::Field& field, const juce::String& text);
    void fillISRC(const juce::String& text);
    void fillPerformer(const juce::String& text);
    bool perform(juce::UndoableAction* action, const juce::String& name, bool newTransaction);

    CDItem& project;
    juce::UndoManager& undoManager;
    TableOwner* owner;
};
