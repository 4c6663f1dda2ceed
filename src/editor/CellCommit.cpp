/*
 * Checks the text typed into a track table cell and applies it as an undoable change to the
 * project's index rows. commit picks the ISRC path or the CD-TEXT path by column, and each path
 * begins a new undo transaction. After an edit of the first rows, the ISRC series fill or the
 * performer fill may be offered. The fill joins that same transaction, so one undo reverts both.
 * Errors and questions go through the Prompter.
 */
#include "CellCommit.h"

#include "CustomGridModel.h"
#include "base/Prompter.h"
#include "TableOwner.h"
#include "model/CDTextFields.h"
#include "model/DiscCDTextStringChangeAction.h"
#include "model/IndexItemChangeAction.h"
#include "model/IndexItemsChangeAction.h"
#include "model/TextRules.h"

const char* const CellCommit::invalidISRCMessage =
    "Invalid ISRC format, use CCXXXYYNNNNN, where CC is the 2-character country code (uppercase), XXX is the "
    "alphanumeric registrant code (uppercase), YY are the last two digits of the year and NNNNN is a unique 5-digit "
    "number.";
const char* const CellCommit::tooLongMessage = "Expression too long, 160 characters allowed.";
const char* const CellCommit::notLatin1Message = "Only ISO 8859-1 characters accepted.";

namespace
{
// Makes fresh copies of every row, so the row objects held by the old list keep their values for
// undo.
IndexItemList deepCopy(const IndexItemList& rows)
{
    IndexItemList copies;
    for (const auto& row : rows)
        copies.add(copyIndexItem(*row));
    return copies;
}
}

CellCommit::CellCommit(CDItem& p, juce::UndoManager& u, TableOwner* o) : project(p), undoManager(u), owner(o) {}

// With newTransaction false, the action joins the transaction already open.
bool CellCommit::perform(juce::UndoableAction* action, const juce::String& name, bool newTransaction)
{
    if (newTransaction)
        undoManager.beginNewTransaction(juce::String());
    return undoManager.perform(action, name);
}

juce::String CellCommit::normaliseISRC(const juce::String& text)
{
    return text.removeCharacters("-").toUpperCase();
}

// Settings 2 and 3 give steps of 10 and 100; any other value steps by 1.
int CellCommit::isrcStep(int setting)
{
    return setting == 3 ? 100 : setting == 2 ? 10 : 1;
}

juce::StringArray CellCommit::isrcSeries(const juce::String& first, const juce::Array<int>& tracks, int step)
{
    // Keeps the first seven characters and counts the last five. Example with first
    // "USABC2400001", tracks {1,1,2,3} and step 1: "USABC2400001", "", "USABC2400002",
    // "USABC2400003".
    const juce::String prefix = first.substring(0, 7);
    int counter = first.isEmpty() ? 0 : first.substring(7).getIntValue();
    juce::StringArray codes;
    int previous = 0;
    for (int track : tracks)
    {
        if (track == previous || prefix.isEmpty())
        {
            codes.add({});
        }
        else
        {
            codes.add(prefix + juce::String::formatted("%05d", counter));
            counter += step;
        }
        previous = track;
        // The wrap sets the counter to 0 instead of keeping the remainder. For example, 99950 plus
        // a step of 100 gives 00000 for the next track.
        if (counter > 99999)
            counter = 0;
    }
    return codes;
}

bool CellCommit::commit(int row, int column, const juce::String& text)
{
    // With fewer than two items the table shows no rows, so there is nothing to commit.
    if (row < 0 || row >= project.getItemSize() || project.getItemSize() < 2)
        return false;
    switch (column)
    {
        case CustomGridModel::isrcColumn:
            return commitISRC(row, text);
        default:
            break;
    }
    const auto* field = CDTextFields::forColumn(column);
    if (field == nullptr || ! commitCDText(row, *field, text))
        return false;
    // A performer typed on the first track may go to every track.
    if (field->row == &IndexItem::performer && row == 1 && row + 1 < project.getItemSize())
        fillPerformer(text);
    return true;
}

bool CellCommit::commitISRC(int row, const juce::String& typed)
{
    const juce::String t = normaliseISRC(typed);
    // An empty code passes the check and clears the row's ISRC.
    if (t.isNotEmpty() && ! TextRules::isValidISRC(t))
    {
        Prompter::get().error(invalidISRCMessage);
        return false;
    }

    const auto r = project.getItem(row);
    IndexItem after = *r;
    after.isrc = t;
    perform(new IndexItemChangeAction(r, *r, after, owner), "Change ISRC code(s)", true);

    // A code typed on row 0 is offered to every track only when the last row belongs to track 2 or
    // later.
    if (row == 0 && project.getItem(project.getItemSize() - 1)->track >= 2)
        fillISRC(t);
    return true;
}

void CellCommit::fillISRC(const juce::String& t)
{
    if (! Prompter::get().askYesNo({}, t.isNotEmpty() ? "Apply incrementing ISRC for all tracks?"
                                                       : "Delete ISRC codes for all tracks?"))
        return;

    const int setting = owner != nullptr ? owner->getProjectSettings().incrementISRC : ProjectSettings().incrementISRC;

    // before keeps the current row objects, and the edits below touch only the copies. The action
    // then holds both lists.
    const IndexItemList before = project.items;
    project.items = deepCopy(before);

    juce::Array<int> tracks;
    for (int p = 0; p < project.getItemSize(); ++p)
        tracks.add(project.getItem(p)->track);
    const auto codes = isrcSeries(t, tracks, isrcStep(setting));
    // Position 0 of the series goes to the pregap item.
    project.pregapItem->isrc = codes[0];
    for (int p = 1; p < project.getItemSize(); ++p)
        project.getItem(p)->isrc = codes[p];

    // Joins the transaction opened by the single-cell change in commitISRC.
    perform(new IndexItemsChangeAction(before, project.items, &project.items, owner), {}, false);
}

bool CellCommit::commitCDText(int row, const CDTextFields::Field& field, const juce::String& t)
{
    // Text that is too long for this field, or that holds characters outside Latin-1, is refused
    // with a message and changes nothing.
    if (t.length() > field.maxChars)
    {
        Prompter::get().error(tooLongMessage);
        return false;
    }
    if (! TextRules::hasOnlyLatin1Chars(t))
    {
        Prompter::get().error(notLatin1Message);
        return false;
    }
    const auto r = project.getItem(row);
    IndexItem after = *r;
    field.set(after, t);
    perform(new IndexItemChangeAction(r, *r, after, owner), field.undoName, true);
    return true;
}

void CellCommit::fillPerformer(const juce::String& t)
{
    if (! Prompter::get().askYesNo({}, t.isNotEmpty() ? "Apply this performer name for all tracks?"
                                                       : "Delete performers for all tracks?"))
        return;

    const IndexItemList before = project.items;
    project.items = deepCopy(before);
    for (auto& r : project.items)
        if (r->index == 1)
            r->performer = t;
    perform(new IndexItemsChangeAction(before, project.items, &project.items, owner), {}, false);
    // The disc performer takes the same text in the same transaction.
    perform(new DiscCDTextStringChangeAction(&project.discPerformer, project.discPerformer, t, owner), {}, false);
}
