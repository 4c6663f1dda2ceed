/*
 * Turns a disc's track list, in frames, into project rows that all point into one copied file.
 * Texts from the disc are cleaned first; each track is then checked against the one before it and
 * the lead-out, so addRows only ever sees tracks that abut and index points inside their track.
 * Every end is one past the last frame. trimRows later cuts the rows to the frames actually
 * written.
 */
#include "CopyLayout.h"

#include "model/CDItem.h"

juce::String CopyLayout::cleanISRC(const juce::String& fromDisc)
{
    // An ISRC is upper-cased, trimmed and cut to 12 characters; twelve zeros become empty.
    const auto isrc = fromDisc.toUpperCase().trim().substring(0, 12);
    return isrc == "000000000000" ? juce::String() : isrc;
}

juce::String CopyLayout::cleanMCN(const juce::String& fromDisc)
{
    const auto mcn = fromDisc.trim().substring(0, 13);
    // An MCN of 13 characters is kept only if it is all digits and not zero.
    return mcn.containsOnly("0123456789") && mcn.getLargeIntValue() != 0 ? mcn : juce::String();
}

juce::String CopyLayout::checkTrack(const Track* previous, const Track& t, int number, int leadOut)
{
    // index 1 must lie in [start, end).
    if (t.index1 < t.start || t.index1 >= t.end)
        return juce::String::formatted("Track %d has no index 1 inside the track.", number);
    // Each track must start exactly at the previous track's end: no gap, no overlap.
    if (previous != nullptr && t.start < previous->end)
        return juce::String::formatted("Track %d overlaps track %d.", number, number - 1);
    if (previous != nullptr && t.start > previous->end)
        return juce::String::formatted("Track %d does not start where track %d ends.", number, number - 1);
    // A negative lead-out skips this check.
    if (leadOut >= 0 && t.end > leadOut)
        return juce::String::formatted("Track %d ends past the lead-out of the disc.", number);
    for (size_t k = 0; k < t.offsets.size(); ++k)
    {
        // Index points follow one another inside the track; the offsets
        // are compared as 64-bit values so no disc can wrap them.
        const juce::int64 offset = t.offsets[k];
        // Offsets must rise strictly from above 0 and stay before end. With index 1 at 100, end
        // 500 and offsets {50, 120}, indexes 2 and 3 fall on 150 and 220; an offset of 400 gives
        // 500 and is refused. Messages number offset k as index k + 2.
        const juce::int64 before = k == 0 ? 0 : t.offsets[k - 1];
        if (offset <= before || (juce::int64) t.index1 + offset >= t.end)
            return juce::String::formatted("Index point %d of track %d lies outside the track.", (int) k + 2, number);
    }
    return {};
}

juce::String CopyLayout::check(const std::vector<Track>& tracks, int leadOut)
{
    for (size_t j = 0; j < tracks.size(); ++j)
    {
        const auto problem = checkTrack(j == 0 ? nullptr : &tracks[j - 1], tracks[j], (int) j + 1, leadOut);
        if (problem.isNotEmpty())
            return problem;
    }
    return {};
}

void CopyLayout::addRows(const std::vector<Track>& tracks, const juce::String& folder, const juce::String& fileName,
                         CDItem& project)
{
    // New rows are appended after any rows the project already has; first marks where they begin.
    const int first = project.items.size();
    for (size_t j = 0; j < tracks.size(); ++j)
    {
        const auto& t = tracks[j];
        auto makeRow = [&](int index, int offset, int length) {
            auto row = makeIndexItem();
            row->track = (int) j + 1;
            row->index = index;
            row->indexOffset = 0;
            row->fileOffset = CDDuration(offset);
            row->length = CDDuration(length);
            row->fileDir = folder;
            row->fileName = fileName;
            return row;
        };
        // A pause row of index 0 covers start to index 1 and takes the ISRC; without it, the index
        // 1 row takes it.
        const bool pause = t.start != t.index1;
        if (pause)
        {
            auto row = makeRow(0, t.start, t.index1 - t.start);
            row->isrc = t.isrc;
            project.items.add(row);
        }
        auto row = makeRow(1, t.index1, 0);
        if (! pause)
            row->isrc = t.isrc;
        int previous = 0;
        for (size_t k = 0; k < t.offsets.size(); ++k)
        {
            // Each row runs to the next index point and the last to the track's end: for index 1
            // at 100, end 500 and offsets {50, 120}, the rows are 100+50, 150+70 and 220+280.
            row->length = CDDuration(t.offsets[k] - previous);
            project.items.add(row);
            previous = t.offsets[k];
            row = makeRow((int) k + 2, t.index1 + t.offsets[k], 0);
        }
        row->length = CDDuration(t.end - row->fileOffset.getTimeInFrames());
        project.items.add(row);
    }

    // The project keeps track 1's ISRC on the pregap row.
    if (project.items.size() > first)
    {
        project.pregapItem->isrc = project.items[first]->isrc;
        project.items[first]->isrc.clear();
    }
}

int CopyLayout::audioEnd(const std::vector<Track>& tracks)
{
    // The copy's audio ends where the last track ends; 0 without tracks.
    return tracks.empty() ? 0 : tracks.back().end;
}

int CopyLayout::trimRows(CDItem& project, int frames)
{
    // Walked backwards, so removing a row does not shift the rows still to visit. With 300 frames,
    // a row at 220 of 280 frames keeps 80, and a row at 300 goes.
    for (int i = project.items.size(); --i >= 0;)
    {
        auto& row = project.items.getReference(i);
        const int offset = row->fileOffset.getTimeInFrames();
        const int length = row->length.getTimeInFrames();
        if (offset >= frames)
            project.items.remove(i);
        else if (offset + length > frames)
            row->length = CDDuration(frames - offset);
    }
    // A pause whose track start was not reached is no track.
    while (! project.items.isEmpty() && project.items.getLast()->index == 0)
        project.items.removeLast();
    return project.items.size();
}
