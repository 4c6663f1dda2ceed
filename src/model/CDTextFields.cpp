/*
 * Describes each CD-TEXT text field once, as a row of a static table, and answers lookups and
 * whole-record checks by walking that table. Each row holds two pointers to members: one to the
 * disc's string in CDItem and one to a track row's string in IndexItem. The get and set pairs use
 * these pointers to reach the right string without a branch per field. forColumn and forPackType
 * return the address of a table row, which stays valid for the program's life because the vector
 * is a function-local static.
 */
#include "CDTextFields.h"

#include "CDItem.h"
#include "IndexItem.h"
#include "TextRules.h"

// Dereferences the pointer to member, so the returned reference aliases the row's own string
// rather than a copy.
const juce::String& CDTextFields::Field::get(const IndexItem& r) const { return r.*row; }
void CDTextFields::Field::set(IndexItem& r, const juce::String& text) const { r.*row = text; }
const juce::String& CDTextFields::Field::get(const CDItem& cd) const { return cd.*disc; }
void CDTextFields::Field::set(CDItem& cd, const juce::String& text) const { cd.*disc = text; }

const std::vector<CDTextFields::Field>& CDTextFields::all()
{
    constexpr int limit = TextRules::maxCDTextChars;
    // Built once, on the first call. Only title and performer have a table column (8 and 9), have
    // texts and are filled from a copied disc. The other four have column 0, empty texts and
    // readFromCopy false.
    static const std::vector<Field> fields {
        { "title", "TITLE", 0x80, 8, "Song Title (for CD-Text)", "CD Text track title (must be on index 1 of a track)",
          "Change CD text title data", limit, true, &CDItem::discTitle, &IndexItem::title },
        { "performer", "PERFORMER", 0x81, 9, "Performer (for CD-Text)",
          "CD Text track performer (must be on index 1 of a track)", "Change CD text performer data", limit, true,
          &CDItem::discPerformer, &IndexItem::performer },
        { "songwriter", "SONGWRITER", 0x82, 0, "", "", "", limit, false, &CDItem::discSongwriter, &IndexItem::songwriter },
        { "composer", "COMPOSER", 0x83, 0, "", "", "", limit, false, &CDItem::discComposer, &IndexItem::composer },
        { "arranger", "ARRANGER", 0x84, 0, "", "", "", limit, false, &CDItem::discArranger, &IndexItem::arranger },
        { "message", "MESSAGE", 0x85, 0, "", "", "", limit, false, &CDItem::discMessage, &IndexItem::message },
    };
    return fields;
}

const CDTextFields::Field* CDTextFields::forColumn(int columnId)
{
    // Column 0 means a field without a column, so a zero or negative id must match nothing rather
    // than the first such field.
    if (columnId <= 0)
        return nullptr;
    for (const auto& f : all())
        if (f.columnId == columnId)
            return &f;
    return nullptr;
}

const CDTextFields::Field* CDTextFields::forPackType(int packType)
{
    for (const auto& f : all())
        if (f.packType == packType)
            return &f;
    return nullptr;
}

bool CDTextFields::rowHasText(const IndexItem& row)
{
    for (const auto& f : all())
        if (f.get(row).isNotEmpty())
            return true;
    return false;
}

bool CDTextFields::discHasText(const CDItem& cd)
{
    for (const auto& f : all())
        if (f.get(cd).isNotEmpty())
            return true;
    return false;
}

void CDTextFields::clearRow(IndexItem& row)
{
    for (const auto& f : all())
        f.set(row, {});
}

void CDTextFields::clearDisc(CDItem& cd)
{
    for (const auto& f : all())
        f.set(cd, {});
    // The identification and genre are not rows of the table, so they are reset here by hand.
    cd.discID = {};
    cd.genre = 0;
}
