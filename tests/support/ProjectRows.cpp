#include "ProjectRows.h"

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
}
