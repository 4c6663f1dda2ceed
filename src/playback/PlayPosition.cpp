/*
 * Pure functions that turn transport seconds into disc frames (75 a second) and relate those
 * frames to the project's rows; nothing is kept between calls. A row's audio runs from its start
 * plus its index offset for its length in frames. rowAt, sliderValue, the slider target and the
 * scan targets measure against that span, while outsideRow also counts the index-offset pause
 * before it as inside the row.
 */
#include "PlayPosition.h"

namespace
{
int frames(const CDDuration& d) { return d.getTimeInFrames(); }
}

int PlayPosition::framesAt(double seconds)
{
    // Truncation alone would turn a product such as 149.9999999 into frame 149; the 1e-6 snap
    // makes it 150, while 1.5 s (112.5 frames) still becomes 112.
    const double frames = seconds * 75.0;
    const double nearest = std::round(frames);
    return (int) (std::abs(frames - nearest) < 1e-6 ? nearest : frames);
}

int PlayPosition::audioStart(const IndexItem& row)
{
    return frames(row.start) + row.indexOffset;
}

int PlayPosition::rowAt(const CDItem& project, int frame)
{
    const int size = project.getItemSize();
    // The last position is never tested, so it takes every frame past the other rows; for rows
    // whose audio ends at 100 and 250, frame 120 gives 1. An empty project returns -1.
    for (int p = 0; p <= size - 2; ++p)
        if (const auto row = project.getItem(p); row != nullptr && frame < audioStart(*row) + frames(row->length))
            return p;
    return size - 1;
}

juce::String PlayPosition::timeText(int d)
{
    // The sign is dropped, so a position within the index-offset pause shows the same text as the
    // same distance after the audio start.
    return CDDuration(std::abs(d)).toString().substring(0, 5);
}

double PlayPosition::sliderValue(const IndexItem& row, int d)
{
    const int span = row.indexOffset + frames(row.length);
    // The span counts the index offset as well: an offset of 75 and a length of 225 give 300, so d
    // = 150 gives 0.5. Under one frame the value is 0, not a division by zero.
    return span < 1 ? 0.0 : (double) d / (double) span;
}

bool PlayPosition::outsideRow(const CDItem& project, int r, int frame)
{
    const auto row = project.getItem(r);
    if (row == nullptr)
        return false;
    // A row that does not exist counts as not outside, so no move follows.
    return frame < frames(row->start) || frame >= audioStart(*row) + frames(row->length);
}

int PlayPosition::firstTrackRow(const CDItem& project)
{
    for (int p = 1; p < project.getItemSize(); ++p)
        if (project.getItem(p)->index == 1)
            return p;
    return 1;
}

int PlayPosition::previousTrackRow(const CDItem& project, int r)
{
    // Clamping to the size makes an r past the end search from the last row; position 0 is never
    // returned.
    for (int j = juce::jmin(r, project.getItemSize()) - 1; j >= 1; --j)
        if (project.getItem(j)->index == 1)
            return j;
    return -1;
}

int PlayPosition::nextTrackRow(const CDItem& project, int r)
{
    // An r of -1 still starts the search at position 1.
    for (int j = juce::jmax(r + 1, 1); j < project.getItemSize(); ++j)
        if (project.getItem(j)->index == 1)
            return j;
    return -1;
}

double PlayPosition::sliderTarget(const IndexItem& row, double fraction, bool& atEnd)
{
    const int s = frames(row.start);
    const int span = row.indexOffset + frames(row.length);
    atEnd = fraction >= 1.0;
    // Start 1000 frames and span 300 at fraction 0.5 give (1000 + 150) / 75 = 15.33 s.
    if (! atEnd)
        return (s + span * fraction) / 75.0;
    // At the right end the target is the span's last frame, (1000 + 299) / 75 in the example
    // above; a span under two frames gives the row's start.
    return span < 2 ? s / 75.0 : (s + span - 1) / 75.0;
}

double PlayPosition::scanForwardTarget(const CDItem& project, int r, double seconds)
{
    const auto last = project.getItem(project.getItemSize() - 1);
    const auto row = project.getItem(r);
    const int end = audioStart(*last) + frames(last->length);
    if (seconds < 0)
        return frames(row->start) / 75.0;
    // With the audio ending at frame 7500 (100 s), 98.5 s becomes 99.5 s, but 99.2 s is not below
    // 99 s and falls through to frame 7499.
    if (seconds < end / 75.0 - 1.0)
        return seconds + 1.0;
    return (end - 1) / 75.0;
}

double PlayPosition::scanBackwardTarget(const CDItem& project, int r, double seconds)
{
    // From 0 to exactly 1 s the -1 tells the caller not to move.
    if (seconds > 1.0)
        return seconds - 1.0;
    if (seconds < 0)
        return frames(project.getItem(r)->start) / 75.0;
    return -1.0;
}
