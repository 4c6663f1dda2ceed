#pragma once

// What the playback controller needs from the window holding it: the track
// table's selection, which the transport follows and moves, and whether an
// audio output is open to pull the sound. The main component implements it.
class PlaybackHost
{
public:
    virtual ~PlaybackHost() = default;

    virtual int getSelectedRow() const = 0;            // -1 when none
    virtual void selectRow(int row) = 0;               // the only selected row, scrolled into view
    virtual void followPlayedRow(int row) = 0;         // the row heard while playing, scrolled into view
    virtual void repaintRows() = 0;                    // the table shows the rows again
    virtual bool outputReadyToPlay() = 0;             // an output is open; when none is, the user is told why
};
