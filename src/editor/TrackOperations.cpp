/*
 * Carries out the editor's track edits on a CDItem: importing audio files, deleting an audio or
 * data track, inserting a pause row and deleting one index row. Each edit first swaps a project
 * list for deep copies, so the old list and its row objects stay untouched as the before state. It
 * then records before and after through IndexItemsChangeAction and IndexItemChangeAction. perform
 * opens one named transaction with its first call, and later calls pass false to join it. A
 * refused or empty edit puts the saved lists back and records nothing.
 */
#include "TrackOperations.h"

#include "TableOwner.h"
#include "base/Prompter.h"
#include "model/IndexItemChangeAction.h"
#include "model/IndexItemsChangeAction.h"
#include "model/SourceFormat.h"
#include "model/SourceReader.h"

const char* const TrackOperations::sampleRateMessageStart =
    "The Plindor has detected that the sample rate for the file(s):\r\n";
const char* const TrackOperations::sampleRateMessageEnd =
    "\r\n\r\nis not compatible with this software. WAV, AIFF, or FLAC files must be at a sample rate between 8 kHz "
    "and 384 kHz. If you wish to use a different sample rate, go back to the Mirolde, and on the \"Upload Method\" "
    "page, select Trevasket.";

const char* const TrackOperations::conversionTitle = "Sample Rate Conversion";

juce::String TrackOperations::conversionMessage(const juce::StringArray& files)
{
    return "These files are not 44.1 kHz integer audio:\r\n\r\n" + files.joinIntoString("\r\n")
         + "\r\n\r\nA CD holds 44.1 kHz 16-bit audio. The Plindor will convert them to 44.1 kHz 16 bits for the CD "
           "(very-high-quality sample-rate conversion, then dither), so the master will differ from these files."
           "\r\n\r\nIf you would rather have the manufacturer convert them, choose Cancel, go back to the Mirolde, "
           "and on the \"Upload Method\" page, select Trevasket.";
}

TrackOperations::TrackOperations(CDItem& p, juce::UndoManager& u, TableOwner* o, std::function<void()> prepare)
    : project(p), undoManager(u), owner(o), preparePlaylist(std::move(prepare))
{
}

int TrackOperations::FileNameElementComparator::compareElements(const juce::File& first, const juce::File& second)
{
    return first.getFileName().toLowerCase().compare(second.getFileName().toLowerCase());
}

// With no dot the whole name is kept; "a.b.wav" gives "a.b". Copying stops after 160 characters,
// and each character isLatin1Char rejects becomes one '_'.
juce::String TrackOperations::titleFromFileName(const juce::String& fileName)
{
    const juce::String base = fileName.upToLastOccurrenceOf(".", false, false);
    juce::String title;
    for (auto p = base.getCharPointer(); ! p.isEmpty() && title.length() < 160;)
    {
        const auto c = p.getAndAdvance();
        title += isLatin1Char((wchar_t) c) ? juce::String::charToString(c) : juce::String("_");
    }
    return title;
}

// The transaction is opened with an empty name; UndoManager::perform then names it. Calls with
// newTransaction false add their action to the open transaction, so one undo reverts them all.
bool TrackOperations::perform(juce::UndoableAction* action, const juce::String& name, bool newTransaction)
{
    if (newTransaction)
        undoManager.beginNewTransaction(juce::String());
    return undoManager.perform(action, name);
}

// Each row goes through copyIndexItem, so the result shares no row object with rows and edits to
// it leave the before list intact.
IndexItemList TrackOperations::deepCopy(const IndexItemList& rows)
{
    IndexItemList copies;
    for (const auto& row : rows)
        copies.add(copyIndexItem(*row));
    return copies;
}

// A selected row outside the list, or one in the last track, appends at size. Otherwise the scan
// runs down from the end to the highest k (not below 2) whose previous item belongs to the
// selected track, which is the row just past that track. With no match it falls back to size.
int TrackOperations::importRow(int selectedRow) const
{
    const int size = project.getItemSize();
    if (selectedRow < 0 || selectedRow >= size)
        return size;
    const int track = project.getItem(selectedRow)->track;
    if (track == project.getItem(size - 1)->track)
        return size;
    for (int k = size - 1; k >= 2; --k)
        if (project.getPreviousItem(k)->track == track)
            return k;
    return size;
}

// New rows are found by pointer: any row object not in oldRows came from this import. Only index-1
// rows whose file has an audio extension (any case) get a title, and an existing title is
// overwritten.
void TrackOperations::titleNewTracks(const IndexItemList& oldRows)
{
    for (auto& row : project.items)
    {
        if (oldRows.contains(row) || row->index != 1)
            continue;
        const juce::String name = row->fileName.toLowerCase();
        if (name.endsWith(".wav") || name.endsWith(".aif") || name.endsWith(".aiff") || name.endsWith(".aifc")
            || name.endsWith(".flac"))
            row->title = titleFromFileName(row->fileName);
    }
}

bool TrackOperations::importTrack(int selectedRow)
{
    int pos = importRow(selectedRow);  // moves on past each file added

    auto files = Prompter::get().chooseFilesToOpen("Open one or more files...", juce::File(),
                                                   "*.wav;*.aif;*.aiff;*.aifc;*.flac");
    if (files.isEmpty())
        return false;
    FileNameElementComparator comparator;
    files.sort(comparator);

    // The saved lists are the undo before state. The lead-out and data lead-in items are saved by
    // value because they are edited in place, not replaced.
    const IndexItemList beforeItems = project.items;
    const IndexItemList beforeData = project.dataItems;
    project.items = deepCopy(beforeItems);
    project.dataItems = deepCopy(beforeData);
    const IndexItemList copies = project.items;
    const IndexItem leadOutBefore = *project.leadOutItem;
    const IndexItem dataLeadInBefore = *project.dataLeadInItem;

    // Files that are not 44.1 kHz integer audio are converted for the disc
    // only once the user agrees: one box names them all with their formats.
    juce::StringArray toConvert;
    // Missing files are skipped here and reported in the adding loop; a file SourceReader cannot
    // open is left out of the box, and its error text is dropped.
    for (const auto& file : files)
    {
        juce::String error;
        if (! file.existsAsFile())
            continue;
        if (auto reader = SourceReader::open(file, error))
        {
            const auto format = SourceFormat::of(*reader);
            if (format.needsConversion())
                toConvert.add(file.getFileName() + " (" + format.describe() + ")");
        }
    }
    // Cancel or Escape does not stop the import: the files are still added, with convert false.
    bool convert = false;
    if (! toConvert.isEmpty())
    {
        Prompter::Request box;
        box.icon = Prompter::Icon::question;
        box.title = conversionTitle;
        box.message = conversionMessage(toConvert);
        box.buttons = { "Convert", "Cancel" };
        box.returnKeyButton = 0;
        box.escapeKeyButton = 1;
        convert = Prompter::get().show(box).button == 0;
    }

    // Whatever addAudioFile writes into refused is reported in one error box after all files are
    // tried.
    juce::String refused;
    // Without an owner, as in tests, default settings are used.
    const ProjectSettings settings = owner != nullptr ? owner->getProjectSettings() : ProjectSettings();
    for (const auto& file : files)
    {
        if (file.existsAsFile())
            project.addAudioFile(file, pos, refused, Prompter::get(), settings, convert);
        else
            Prompter::get().error("File not found: " + file.getFileName() + ".");
    }

    if (refused.isNotEmpty())
        Prompter::get().error(juce::String(sampleRateMessageStart) + refused + sampleRateMessageEnd);

    if (preparePlaylist)
        preparePlaylist();

    // Only the total row count is compared. If no row was added, everything saved is put back and
    // no undo step is recorded.
    if (project.items.size() + project.dataItems.size() == beforeItems.size() + beforeData.size())
    {
        *project.leadOutItem = leadOutBefore;
        *project.dataLeadInItem = dataLeadInBefore;
        project.items = beforeItems;
        project.dataItems = beforeData;
        return false;
    }

    // Titles are set before the actions are made, so the recorded after list already holds them.
    if (Prompter::get().askYesNo("CD-Text", "Would you like to use the file names as Song Titles (for CD-Text)?\r\n\r\n"
                                            "You can also add or edit CD-Text info after your files are imported."))
        titleNewTracks(copies);

    // The four actions form the single "Add file(s)" transaction; undoing it restores both lists
    // and both items.
    perform(new IndexItemChangeAction(project.leadOutItem, leadOutBefore, *project.leadOutItem, owner), "Add file(s)",
            true);
    perform(new IndexItemChangeAction(project.dataLeadInItem, dataLeadInBefore, *project.dataLeadInItem, owner), {},
            false);
    perform(new IndexItemsChangeAction(beforeItems, project.items, &project.items, owner), {}, false);
    perform(new IndexItemsChangeAction(beforeData, project.dataItems, &project.dataItems, owner), {}, false);

    Prompter::get().inform(Prompter::Icon::info, "Song Order",
                           "To change the song order, click on a track number and drag it to the desired position.");
    return true;
}

// An empty list only clears the pregap copy's ISRC. If the new first row is a pause row that is
// longer than the pregap and has a file, the pregap's length is cut from its start. For example, a
// 300-frame pause with a 150-frame pregap gets its offset moved 150 frames and its length reduced
// to 150, and it becomes track 1. Otherwise that row is removed.
void TrackOperations::normaliseFirstTrack(CDItem& project, IndexItem& pregapCopy)
{
    if (project.items.isEmpty())
    {
        pregapCopy.isrc = {};
        return;
    }
    auto first = project.items.getFirst();
    pregapCopy.isrc = first->isrc;
    first->isrc = {};
    if (first->index == 0)
    {
        const int pregapFrames = project.pregapItem->length.getTimeInFrames();
        if (first->length.getTimeInFrames() > pregapFrames && first->hasFile())
        {
            first->fileOffset += CDDuration(pregapFrames);
            first->length -= CDDuration(pregapFrames);
            first->track = 1;
        }
        else
        {
            project.items.remove(0);
        }
    }
}

// All rows of the track are counted, but the removal is one range from the first of them, so the
// rows must stand together. A track with no rows leaves the list unchanged.
void TrackOperations::removeTrackRows(IndexItemList& rows, int track)
{
    int first = -1, count = 0;
    for (int i = 0; i < rows.size(); ++i)
    {
        if (rows[i]->track == track)
        {
            if (first < 0)
                first = i;
            ++count;
        }
    }
    if (first >= 0)
        rows.removeRange(first, count);
}

// Rows below the audio list's size are audio tracks. A row at or past it means the data track, and
// nothing happens when there are no data rows.
void TrackOperations::deleteTrack(int row)
{
    if (row < project.getItemSize())
        deleteAudioTrack(row);
    else if (! project.dataItems.isEmpty())
        deleteDataTrack();
}

void TrackOperations::deleteAudioTrack(int row)
{
    const IndexItemList before = project.items;
    project.items = deepCopy(before);
    // Row 0, the pregap row, and any negative row mean track 1.
    const int t = row <= 0 ? 1 : project.getItem(row)->track;

    // On No the original list comes back and the copies are dropped, so nothing is recorded.
    if (! Prompter::get().askYesNo({}, "Are you sure you want\n\nto delete track " + juce::String(t) + "?"))
    {
        project.items = before;
        return;
    }

    removeTrackRows(project.items, t);

    if (t == 1)
    {
        // The pregap row now leads the old track 2: it must not stay a
        // track of its own without an index 1, and it carries the ISRC of
        // the new first track instead of the deleted one's.
        IndexItem pregapCopy = *project.pregapItem;
        normaliseFirstTrack(project, pregapCopy);
        // The list's action is made first: making it gives the moved file
        // rows their sample counts, which the playlist rebuilt after the
        // pregap row's change already needs.
        auto* rows = new IndexItemsChangeAction(before, project.items, &project.items, owner);
        perform(new IndexItemChangeAction(project.pregapItem, *project.pregapItem, pregapCopy, owner),
                "Delete audio track", true);
        perform(rows, {}, false);
    }
    else
    {
        // Any other track needs no pregap change, so the list action alone forms the transaction.
        perform(new IndexItemsChangeAction(before, project.items, &project.items, owner), "Delete audio track", true);
    }
}

void TrackOperations::deleteDataTrack()
{
    const IndexItemList before = project.dataItems;
    project.dataItems = deepCopy(before);
    // The track number comes from the first data row, and only that track's rows are removed.
    const int t = project.dataItems.getFirst()->track;
    if (! Prompter::get().askYesNo({}, "Are you sure you want\n\nto delete track " + juce::String(t) + "?"))
    {
        project.dataItems = before;
        return;
    }

    // Lead-out and data lead-in lengths drop to 0. These two actions and the list action make up
    // one "Delete data track" step.
    IndexItem leadOut = *project.leadOutItem;
    leadOut.length = 0;
    perform(new IndexItemChangeAction(project.leadOutItem, *project.leadOutItem, leadOut, owner), "Delete data track",
            true);
    IndexItem dataLeadIn = *project.dataLeadInItem;
    dataLeadIn.length = 0;
    perform(new IndexItemChangeAction(project.dataLeadInItem, *project.dataLeadInItem, dataLeadIn, owner), {}, false);

    removeTrackRows(project.dataItems, t);
    perform(new IndexItemsChangeAction(before, project.dataItems, &project.dataItems, owner), {}, false);
}

void TrackOperations::addPause(int row)
{
    // The row must be an index-1 row in range whose previous row belongs to another track, so it
    // starts a track that has no pause row yet. Row 0 never qualifies.
    if (row < 1 || row >= project.getItemSize())
        return;
    const auto target = project.getItem(row);
    if (target->index != 1 || project.getPreviousItem(row)->track == target->track)
        return;

    const IndexItemList before = project.items;
    project.items = deepCopy(before);
    // The row is fetched again after the copy, because target still points at the old row object
    // that must stay unchanged.
    auto trackRow = project.getItem(row);

    auto pause = makeIndexItem();
    pause->track = trackRow->track;
    pause->index = 0;
    pause->length = CDDuration(pauseLength);
    // The ISRC moves onto the pause row, which becomes the track's first row.
    pause->isrc = trackRow->isrc;
    trackRow->isrc = {};
    project.insertItem(row, pause);

    perform(new IndexItemsChangeAction(before, project.items, &project.items, owner), "Insert pause", true);
}

void TrackOperations::deleteIndex(int row)
{
    // Row 0 is refused with an error, while rows past the audio list are ignored without a
    // message.
    if (row < 1)
    {
        Prompter::get().error("You can not delete this index.");
        return;
    }
    if (row >= project.getItemSize())
        return;
    if (! Prompter::get().askYesNo({}, "Are you sure you want to delete this index?"))
        return;

    const IndexItemList before = project.items;
    project.items = deepCopy(before);
    // When the row deleted is a pause row, the row after it gets indexOffset 0.
    if (project.getItem(row)->index == 0)
        project.getItem(row + 1)->indexOffset = 0;
    project.removeItem(row);

    perform(new IndexItemsChangeAction(before, project.items, &project.items, owner), "Delete index", true);
}
