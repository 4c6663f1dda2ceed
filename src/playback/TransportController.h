#pragma once

// The operations behind the transport buttons, the keys, the play timer and
// the position slider. PlaybackController implements them over the player
// and the table's selection.
class TransportController
{
public:
    virtual ~TransportController() = default;

    virtual bool preparePlaylist() = 0;             // rebuilds the playlist from the rows; false on a source error
    virtual void startPlayback() = 0;
    virtual void stopPlayback() = 0;
    virtual void setPosition(double seconds) = 0;   // seconds < 0: the selected row's start
    virtual void settrackPosition(double fraction) = 0;
    virtual int updateRowAndTime() = 0;             // frames from the selected row's audio start
    virtual bool updatePositionNeeded() = 0;        // the transport stands outside the selected row
};
