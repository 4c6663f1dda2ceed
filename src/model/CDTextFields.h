#pragma once

#include <cstdint>
#include <vector>

#include <juce_core/juce_core.h>

class CDItem;
class IndexItem;

// The CD-TEXT text fields of the disc and of each track, one row each: what
// the track table shows and commits, what the CD-TEXT codec writes and
// reads, what the validation checks and what a copy of a disc clears. A new
// field is one more row here.
class CDTextFields
{
public:
    struct Field
    {
        const char* name;           // "title"
        const char* word;           // the field in the reader's CRC warning: "TITLE"
        uint8_t packType;           // 0x80..0x85
        int columnId;               // the track table's column, 0 for none
        const char* columnName;     // the column's header
        const char* emptyTooltip;   // the tooltip of an empty cell
        const char* undoName;       // the undo name of a cell commit
        int maxChars;               // longest string the table and the validation accept
        bool readFromCopy;          // a copied disc's text fills it (else it is cleared)
        juce::String CDItem::*disc;
        juce::String IndexItem::*row;

        const juce::String& get(const IndexItem& r) const;
        void set(IndexItem& r, const juce::String& text) const;
        const juce::String& get(const CDItem& cd) const;
        void set(CDItem& cd, const juce::String& text) const;
    };

    // Every field, in pack type order.
    static const std::vector<Field>& all();

    // The field behind a column of the track table; null for another column.
    static const Field* forColumn(int columnId);
    // The field of a pack type; null for another type.
    static const Field* forPackType(int packType);

    // A string of any field is not empty.
    static bool rowHasText(const IndexItem& row);
    static bool discHasText(const CDItem& cd);

    // Empties every text field of the row.
    static void clearRow(IndexItem& row);
    // Empties every disc text field, the disc identification and the genre.
    static void clearDisc(CDItem& cd);
};
