#include "TrackDrop.h"

#include "CustomGridModel.h"
#include "TrackOperations.h"
#include "model/IndexItemChangeAction.h"
#include "model/IndexItemsChangeAction.h"

TrackDrop::TrackDrop(CDItem& p, juce::UndoManager& u, ProjectChangeListener* o) : project(p), undoManager(u), owner(o) {}

bool TrackDrop::perform(juce::UndoableAction* action, const juce::String& name, bool newTransaction)
{
    if (newTransaction)
        undoManager.beginNewTransaction(juce::String());
    return undoManager.perform(action, name);
}

int TrackDrop::hoverInsertionRow(const CDItem& project, int ins, int current)
{
    const int size = project.getItemSize();
    if (ins < 1 || ins >= size)
        return ins;
    const auto row = project.getItem(ins);
    const auto previous = project.getPreviousItem(ins);
    return (row != nullptr && previous != nullptr && row->track != previous->track) ? ins : current;
}

bool TrackDrop::wholeTracks(int first, int count, int& s, int& end) const
{
    const int size = project.getItemSize();
    s = first == 0 ? 1 : first;
    end = juce::jmin(first + count, size);  // one past the block
    if (end <= s)
        return false;
    const int firstTrack = project.getItem(s)->track;
    while (s > 1 && project.getItem(s - 1)->track == firstTrack)
        --s;
    const int lastTrack = project.getItem(end - 1)->track;
    while (end < size && project.getItem(end)->track == lastTrack)
        ++end;
    return true;
}

int TrackDrop::landingRow(int insertion) const
{
    const int size = project.getItemSize();
    int d = juce::jlimit(1, size, insertion);
    while (d > 1 && d < size && project.getItem(d)->track == project.getPreviousItem(d)->track)
        --d;
    return d;
}

void TrackDrop::moveRows(int s, int n, int d)
{
    IndexItemList copies;
    for (const auto& row : project.items)
        copies.add(copyIndexItem(*row));
    project.items = copies;

    const bool upward = s > d;
    for (int k = 0; k < n; ++k)
    {
        if (upward)
            project.insertItem(d + k, project.removeItem(s + k));
        else
            project.insertItem(d - 1, project.removeItem(s));
    }
}

void TrackDrop::giveOwnStart(int h, int defaultPause)
{
    const auto row = project.getItem(h);
    if (defaultPause != 0 && row->index != 0)
    {
        auto pause = makeIndexItem();
        pause->track = row->track;
        pause->index = 0;
        pause->length = CDDuration(defaultPause);
        pause->isrc = project.pregapItem->isrc;
        project.insertItem(h, pause);
    }
    else
    {
        row->isrc = project.pregapItem->isrc;
    }
}

int TrackDrop::drop(int first, int count, int insertion, int defaultPause)
{
    const int size = project.getItemSize();
    if (insertion == first || insertion < 0 || first < 0 || first >= size || size < 2)
        return -1;

    // The block of whole tracks that moves: never the pregap row, never data rows.
    int s = 0, end = 0;
    if (! wholeTracks(first, count, s, end))
        return -1;
    const int n = end - s;

    // Where it lands: at the top (behind the pregap row), before the start of
    // a track, or after the last audio row.
    const int d = landingRow(insertion);
    if (d >= s && d <= end)
        return -1;  // the block would stay where it is

    IndexItem pregapCopy = *project.pregapItem;
    const IndexItemList before = project.items;
    moveRows(s, n, d);

    // The row selected afterwards: the first moved row after a move up, the
    // last one after a move down, wherever the pause rows below leave it.
    const IndexItemPtr anchor = s > d ? project.getItem(d) : project.getItem(d - 1);

    // The track that was first leaves the top (block from the top), or is
    // pushed down by the block (block to the top).
    if (s == 1)
        giveOwnStart(d - n, defaultPause);
    else if (d == 1)
        giveOwnStart(n + 1, defaultPause);

    // Only when the first track changed: the new one follows the pregap row
    // directly and its ISRC (empty or not) is track 1's, on the pregap row.
    if (s == 1 || d == 1)
        TrackOperations::normaliseFirstTrack(project, pregapCopy);
    CustomGridModel::renumberItems(project);

    // The list's action is made first: making it gives the moved file rows
    // their sample counts, which the playlist rebuilt after the pregap row's
    // change already needs.
    auto* rows = new IndexItemsChangeAction(before, project.items, &project.items, owner);
    perform(new IndexItemChangeAction(project.pregapItem, *project.pregapItem, pregapCopy, owner), "Drop tracks",
            true);
    perform(rows, {}, false);
    if (owner == nullptr)
        CustomGridModel::renumberItems(project);
    const int anchorIndex = project.items.indexOf(anchor);
    return anchorIndex >= 0 ? anchorIndex + 1 : 1;
}
