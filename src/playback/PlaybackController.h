#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "MultipleAudioTransportSource.h"
#include "PositionLabel.h"
#include "TransportButton.h"
#include "TransportController.h"
#include "TransportSlider.h"
#include "model/CDItem.h"

class PlaybackHost;

// The transport as the user drives it: the play, previous and next buttons,
// the space, Up and Down keys, the position slider and display, and the
// 40 ms play timer that keeps the display and the table's selection on the
// row heard. The window owns one, places its widgets and hands it the
// table's events; while the timer runs the transport plays, the window's
// commands are off and the table refuses edits.
class PlaybackController : public TransportController,
                           public juce::Timer,
                           public juce::Button::Listener
{
public:
    PlaybackController(CDItem& project, MultipleAudioTransportSource& transport, juce::TimeSliceThread& readAhead,
                       PlaybackHost& host);
    ~PlaybackController() override;

    // TransportController
    bool preparePlaylist() override;
    void startPlayback() override;
    void stopPlayback() override;
    void setPosition(double seconds) override;
    void settrackPosition(double fraction) override;
    int updateRowAndTime() override;
    bool updatePositionNeeded() override;

    bool isPlaying() const { return transport.isPlaying(); }

    // The 40 ms play timer.
    void timerCallback() override;

    // The play, previous and next buttons.
    void buttonClicked(juce::Button*) override;

    // Space plays or pauses, Up and Down click previous and next; false for
    // any other key.
    bool keyPressed(const juce::KeyPress& key);

    // A row chosen in the table: the transport moves to it when it stands
    // elsewhere (a playing transport to the row's start and on).
    void rowSelected(int row);

    // Before a step acts: stops the transport, keeping its position.
    void pause();

    // A new project: no position kept, the display at zero, no playlist.
    void reset();

    double getLastPosition() const { return lastPosition; }
    int getPlayRow() const { return playRow; }
    // A key's click still waits to be delivered.
    bool keyClickPending() const { return previousKeyPressed || nextKeyPressed; }

    // The widgets; the window adds them as its children and places them.
    std::unique_ptr<PositionLabel> positionLabel;
    std::unique_ptr<TransportSlider> positionSlider;
    std::unique_ptr<TransportButton> previousButton, playButton, nextButton;

private:
    void playClicked();
    void previousClicked();
    void nextClicked();
    void jumpToTrackRow(int row, int fromRow);  // the previous/next track jump
    bool restartAfterMove();
    void afterMove();

    CDItem& project;
    MultipleAudioTransportSource& transport;
    juce::TimeSliceThread& readAhead;
    PlaybackHost& host;

    double lastPosition = -1.0;
    int playRow = -1;
    bool previousKeyPressed = false, nextKeyPressed = false;

    JUCE_DECLARE_NON_COPYABLE(PlaybackController)
};
