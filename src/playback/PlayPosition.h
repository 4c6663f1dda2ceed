#pragma once

#include "model/CDItem.h"

// The arithmetic of the transport controls on the project's rows, kept apart
// from the widgets: which row a position falls in, what the position display
// shows, where the track buttons lead. Positions are frames on the disc
// timeline (75 a second); a row's place on the transport is its start.
class PlayPosition
{
public:
    // A transport position in whole frames, truncated; a position within
    // rounding error of a frame boundary counts as that frame.
    static int framesAt(double seconds);

    // Where a row's own audio begins: its start plus its index offset.
    static int audioStart(const IndexItem& row);

    // The row heard at frame f: the first position from 0 to the last but one
    // whose audio ends after f, else the last position.
    static int rowAt(const CDItem& project, int frame);

    // The display text for d frames from a row's audio start: "mm:ss" of |d|.
    static juce::String timeText(int frames);

    // The slider value for d frames from the audio start of `row`.
    static double sliderValue(const IndexItem& row, int frames);

    // Whether frame f lies outside the row at position r.
    static bool outsideRow(const CDItem& project, int r, int frame);

    // The first position from 1 on whose row has index 1, else 1.
    static int firstTrackRow(const CDItem& project);

    // The nearest row with index 1 before r (down to 1) or after r (up to the
    // last); -1 when there is none.
    static int previousTrackRow(const CDItem& project, int r);
    static int nextTrackRow(const CDItem& project, int r);

    // Where a slider released at `fraction` moves the transport within the
    // row, in seconds; atEnd when the slider stood at its right end (the
    // row's last frame, playback not resumed).
    static double sliderTarget(const IndexItem& row, double fraction, bool& atEnd);

    // One step of scanning forward from `seconds` (negative: the row's start):
    // one second on, but never past the last frame of the audio.
    static double scanForwardTarget(const CDItem& project, int r, double seconds);

    // One step of scanning backward: one second back, the row's start for a
    // negative position, or no move (-1) within the first second.
    static double scanBackwardTarget(const CDItem& project, int r, double seconds);
};
