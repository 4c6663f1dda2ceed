/*
 * Builds project rows by hand for the tests; append lays each row directly after the last one on
 * the disc.
 */
#include "ProjectRows.h"

#include "model/CDItem.h"

namespace ProjectRows
{
IndexItemPtr row(int track, int index, int frames, int leftover, const juce::File& file, const juce::String& isrc)
{
    auto r = makeIndexItem();
    r->track = track;
    r->index = index;
    r->length = CDDuration(frames);
    r->leftoverSamples = leftover;
    if (file != juce::File())
    {
        r->fileDir = file.getParentDirectory().getFullPathName();
        r->fileName = file.getFileName();
    }
    r->isrc = isrc;
    return r;
}

IndexItemPtr append(CDItem& cd, int track, int index, int frames)
{
    auto r = row(track, index, frames);
    const auto& prev = cd.items.isEmpty() ? cd.pregapItem : cd.items.getLast();
    // A row starts where the previous row ends, counting that row's index offset. For example, a
    // previous row starting at frame 900 with offset 0 and 750 frames puts this row at 1650.
    r->start = CDDuration(prev->start.getTimeInFrames() + prev->indexOffset + prev->length.getTimeInFrames());
    cd.items.add(r);
    return r;
}

void threeTracks(CDItem& cd)
{
    append(cd, 1, 1);
    // 150 frames are the 2 s pause, at 75 frames per second.
    append(cd, 2, 0, 150);
    append(cd, 2, 1);
    append(cd, 3, 1);
}
}
