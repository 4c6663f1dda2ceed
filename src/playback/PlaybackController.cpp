/*
 * Drives a MultipleAudioTransportSource from the buttons, keys and slider and from a 40 ms timer,
 * all on the message thread, keeping the display and the host's selection on the row heard. Each
 * move goes through restartAfterMove, which stops a playing transport and says whether to start it
 * again, then afterMove, which refreshes the display only while the timer is not doing so.
 * lastPosition holds the position at the last pause or move (-1 for none), and playRow is the
 * selected row it belongs to; choosing another row drops it. The timer starts with playback and
 * stops itself once it finds the transport stopped.
 */
#include "PlaybackController.h"

#include "PlaybackHost.h"
#include "PlayPosition.h"
#include "PlaylistBuilder.h"
#include "base/Prompter.h"

// Positions on the transport are seconds; rows' times are frames (75 a second).

PlaybackController::PlaybackController(CDItem& p, MultipleAudioTransportSource& t, juce::TimeSliceThread& r,
                                       PlaybackHost& h)
    : project(p), transport(t), readAhead(r), host(h)
{
    positionLabel = std::make_unique<PositionLabel>(juce::String(), "00:00");
    positionLabel->setFont(juce::Font("Source Sans Pro", 47.0f, juce::Font::plain));
    positionLabel->setColour(juce::Label::textColourId, juce::Colours::darkgrey);
    positionLabel->setColour(juce::Label::backgroundColourId, juce::Colour(0xFFC0C0C0));
    positionLabel->setColour(juce::Label::outlineColourId, juce::Colours::grey);
    positionLabel->setJustificationType(juce::Justification::centredBottom);
    positionLabel->setEditable(false);

    positionSlider = std::make_unique<TransportSlider>(this, juce::String());
    positionSlider->setRange(0.0, 1.0, 0.0);
    positionSlider->setSliderStyle(juce::Slider::LinearHorizontal);
    positionSlider->setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);

    previousButton = std::make_unique<TransportButton>(juce::String(), TransportButton::previous,
                                                       "Previous track or scan backward when held");
    // Holding starts repeating clicks after 250 ms, and the click handlers treat a click 251 ms or
    // more after the press as a scan step, so these delays and that threshold belong together.
    previousButton->setRepeatSpeed(250, 200, 100);

    playButton = std::make_unique<TransportButton>(juce::String(), TransportButton::play, "Play selected index");
    // The toggle state shows playing; the timer and playClicked set it back when the transport is
    // not playing.
    playButton->setClickingTogglesState(true);

    nextButton = std::make_unique<TransportButton>(juce::String(), TransportButton::next,
                                                   "Next track or scan forward when held");
    nextButton->setRepeatSpeed(250, 200, 100);

    // A click leaves the keyboard focus where it was: the window's keys
    // drive the transport.
    for (juce::Button* b : { (juce::Button*) previousButton.get(), (juce::Button*) playButton.get(),
                             (juce::Button*) nextButton.get() })
    {
        b->addListener(this);
        b->setWantsKeyboardFocus(false);
    }
}

PlaybackController::~PlaybackController()
{
    stopTimer();
}

bool PlaybackController::preparePlaylist()
{
    juce::String error;
    // The builder replaces the whole playlist; on failure its message is shown and nothing plays.
    if (PlaylistBuilder::build(project, transport, &readAhead, error))
        return true;
    Prompter::get().error(error);
    return false;
}

void PlaybackController::startPlayback()
{
    // Without an output device nothing would pull the audio: the transport
    // would stand still while the controls showed it playing.
    if (! host.outputReadyToPlay())
        return;
    // A selection of -1 passes this test. The timer is what turns the button into a pause button
    // and follows the heard row.
    if (! project.items.isEmpty() && host.getSelectedRow() < project.getItemSize() && ! transport.isPlaying())
    {
        startTimer(40);
        transport.start();
    }
}

void PlaybackController::stopPlayback()
{
    transport.stop();
}

void PlaybackController::pause()
{
    if (transport.isPlaying())
    {
        lastPosition = transport.getCurrentPosition();
        transport.stop();
    }
}

void PlaybackController::reset()
{
    lastPosition = -1.0;
    updateRowAndTime();
    transport.deleteSources();
}

void PlaybackController::rowSelected(int row)
{
    // Only a transport standing outside the newly chosen row moves; choosing the row already heard
    // leaves playback alone. A playing transport goes to the row's start and plays on.
    if (! updatePositionNeeded())
        return;
    if (transport.isPlaying())
        setPosition(-1.0);
    else if (auto item = project.getItem(row))
        setPosition(item->start.getTimeInFrames() / 75.0);
}

// Before the transport moves: stops it when it plays (true: restart after the
// move); otherwise forgets the saved position when the selection changed.
bool PlaybackController::restartAfterMove()
{
    if (transport.isPlaying())
    {
        transport.stop();
        return true;
    }
    // The kept position belongs to the row selected at the last move; with another row selected it
    // no longer applies.
    if (host.getSelectedRow() != playRow)
        lastPosition = -1.0;
    return false;
}

void PlaybackController::afterMove()
{
    // While the timer runs, its callback updates the display and playRow every 40 ms.
    if (! isTimerRunning())
    {
        updateRowAndTime();
        playRow = host.getSelectedRow();
    }
}

void PlaybackController::setPosition(double seconds)
{
    const int r = host.getSelectedRow();
    if (project.items.isEmpty() || r >= project.getItemSize())
        return;
    const bool restart = restartAfterMove();
    // Row 0 plays from 0 s rather than from its start.
    if (seconds < 0)
        seconds = r > 0 ? project.getItem(r)->start.getTimeInFrames() / 75.0 : 0.0;
    transport.setPosition(seconds);
    // lastPosition takes the transport's own reading after the move.
    lastPosition = transport.getCurrentPosition();
    if (restart)
        startPlayback();
    afterMove();
}

void PlaybackController::settrackPosition(double fraction)
{
    const int r = host.getSelectedRow();
    // Unlike setPosition, a missing selection is refused, because sliderTarget reads the row.
    if (project.items.isEmpty() || r < 0 || r >= project.getItemSize())
        return;
    const bool restart = restartAfterMove();
    bool atEnd = false;
    transport.setPosition(PlayPosition::sliderTarget(*project.getItem(r), fraction, atEnd));
    lastPosition = transport.getCurrentPosition();
    // A slider released at its right end leaves the transport on the row's last frame, stopped.
    if (restart && ! atEnd)
        startPlayback();
    afterMove();
}

int PlaybackController::updateRowAndTime()
{
    if (project.items.isEmpty())
    {
        positionLabel->setText("00:00", juce::dontSendNotification);
        positionSlider->setValue(0.0, juce::sendNotificationAsync);
        return 0;
    }

    const int frame = PlayPosition::framesAt(transport.getCurrentPosition());
    int p = host.getSelectedRow();
    if (transport.isPlaying())
    {
        // Only while playing does the displayed row follow the heard row; when stopped, the
        // selected row is measured even if the position lies elsewhere.
        const int heard = PlayPosition::rowAt(project, frame);
        if (heard != p)
            host.followPlayedRow(heard);
        p = heard;
    }

    const auto row = project.getItem(p);
    // d is negative within the row's index-offset pause.
    const int d = frame - PlayPosition::audioStart(*row);
    positionLabel->setText(PlayPosition::timeText(d), juce::dontSendNotification);
    positionSlider->setValue(PlayPosition::sliderValue(*row, d), juce::sendNotificationAsync);
    return d;
}

bool PlaybackController::updatePositionNeeded()
{
    const int r = host.getSelectedRow();
    if (project.items.isEmpty() || r >= project.getItemSize())
        return false;
    return PlayPosition::outsideRow(project, r, PlayPosition::framesAt(transport.getCurrentPosition()));
}

void PlaybackController::timerCallback()
{
    // The audio thread only marks the change when the playlist runs out; it is posted from here.
    transport.dispatchPendingChange();

    // A source found damaged while playing: stop rather than play on through
    // the silence that stands in for its lost audio.
    const auto damage = transport.takeSourceFailure();
    // takeSourceFailure returns each damaged entry only once, so the error is shown once for each.
    if (damage.isNotEmpty())
    {
        transport.stop();
        stopTimer();
        Prompter::get().error(damage);
    }
    updateRowAndTime();
    playRow = host.getSelectedRow();

    if (transport.isPlaying())
    {
        playButton->symbol = TransportButton::pause;
        playButton->setTooltip("Pause playback of selected index");
        // Toggle changes here send no notification, so they do not come back as clicks.
        if (! playButton->getToggleState())
            playButton->setToggleState(true, juce::dontSendNotification);
    }
    else
    {
        playButton->symbol = TransportButton::play;
        playButton->setTooltip("Play selected index");
        playButton->setToggleState(false, juce::dontSendNotification);
        // The timer ends once the transport has stopped, whether it was paused, the playlist ran
        // out or a source was damaged.
        stopTimer();
    }
    playButton->repaint();
}

bool PlaybackController::keyPressed(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::spaceKey)
        playButton->triggerClick();
    else if (code == juce::KeyPress::upKey)
    {
        // triggerClick delivers the click later; the flag makes the handler treat it as a short
        // press, whatever the last mouse press's time.
        previousKeyPressed = true;
        previousButton->triggerClick();
    }
    else if (code == juce::KeyPress::downKey)
    {
        nextKeyPressed = true;
        nextButton->triggerClick();
    }
    else
        return false;
    return true;
}

void PlaybackController::buttonClicked(juce::Button* button)
{
    if (button == playButton.get())
        playClicked();
    else if (button == previousButton.get())
        previousClicked();
    else if (button == nextButton.get())
        nextClicked();
}

void PlaybackController::playClicked()
{
    if (project.items.isEmpty())
    {
        transport.stop();
        playButton->setToggleState(false, juce::dontSendNotification);
        return;
    }

    int r = host.getSelectedRow();
    if (r < 0)
    {
        // With nothing selected, play starts at the first row with index 1.
        r = PlayPosition::firstTrackRow(project);
        host.selectRow(r);
    }

    if (transport.isPlaying())
    {
        lastPosition = transport.getCurrentPosition();
        transport.stop();
    }
    else if (r >= project.getItemSize())
        playButton->setToggleState(false, juce::dontSendNotification);
    else
    {
        // Starting on a row other than the one last played drops the kept position.
        if (r != playRow)
            lastPosition = -1.0;
        playRow = r;
        startPlayback();
        // startPlayback can refuse, for instance without an output, so the button is turned back
        // off.
        if (! transport.isPlaying())
            playButton->setToggleState(false, juce::dontSendNotification);
    }
    host.repaintRows();
}

// A track button's click: a short press jumps between tracks, a held button
// (a repeat, or the release after one) scans by one second.
void PlaybackController::previousClicked()
{
    // A press released within 251 ms, or one made by a key, jumps between tracks; any later click
    // is a one-second scan.
    const bool shortPress = previousButton->getMillisecondsSinceButtonDown() < 251 || previousKeyPressed;
    const int r = host.getSelectedRow();
    if (shortPress)
    {
        if (previousButton->isDown() && ! previousKeyPressed)
            return;  // the first repeat of a press still to be released
        if (! project.items.isEmpty() && r > 0)
        {
            const double rowStart = project.getItem(r)->start.getTimeInFrames() / 75.0;
            // More than 2 s into the row (mouse only), the press returns to the row's start: with
            // the row at 60 s, 63 s goes back to 60 s, while 61.5 s jumps to the previous track
            // row.
            if (transport.getCurrentPosition() > rowStart + 2.0 && ! previousKeyPressed)
                transport.setPosition(rowStart);
            else if (project.getItem(r)->track >= 2)
            {
                if (const int j = PlayPosition::previousTrackRow(project, r); j >= 0)
                    jumpToTrackRow(j, r);
            }
        }
        previousKeyPressed = false;
        return;
    }

    if (project.items.isEmpty() || r < 0)
        return;
    const double p = transport.getCurrentPosition();
    lastPosition = p;
    // A transport stopped on another row scans from the selected row's start rather than from a
    // position that belongs elsewhere.
    if (! transport.isPlaying() && r != playRow)
    {
        lastPosition = -1.0;
        setPosition(project.getItem(r)->start.getTimeInFrames() / 75.0);
    }
    else if (const double target = PlayPosition::scanBackwardTarget(project, r, p); target >= 0)
        setPosition(target);
    lastPosition = transport.getCurrentPosition();
    afterMove();
}

void PlaybackController::jumpToTrackRow(int row, int fromRow)
{
    host.selectRow(row);
    // Setting playRow to the row left makes the next play or move treat the kept position as
    // belonging to another row.
    playRow = fromRow;
    if (transport.isPlaying())
    {
        // Stopping first means setPosition does not restart by itself; playback is started again
        // explicitly from the new row's start.
        transport.stop();
        setPosition(-1.0);
        startPlayback();
    }
}

void PlaybackController::nextClicked()
{
    const bool shortPress = nextButton->getMillisecondsSinceButtonDown() < 251 || nextKeyPressed;
    const int r = host.getSelectedRow();
    if (shortPress)
    {
        if (nextButton->isDown() && ! nextKeyPressed)
            return;
        const int last = project.getItemSize() - 1;
        // Only a row whose track is below the last row's track can jump, so nothing happens within
        // the last track.
        if (! project.items.isEmpty() && r < last && project.getItem(r)->track < project.getItem(last)->track)
        {
            if (const int j = PlayPosition::nextTrackRow(project, r); j >= 0)
                jumpToTrackRow(j, r);
        }
        nextKeyPressed = false;
        return;
    }

    if (project.items.isEmpty() || r < 0)
        return;
    lastPosition = transport.getCurrentPosition();
    // A -1 makes scanForwardTarget return the selected row's start instead of stepping from a
    // position on another row.
    if (! transport.isPlaying() && r != playRow)
        lastPosition = -1.0;
    setPosition(PlayPosition::scanForwardTarget(project, r, lastPosition));
    lastPosition = transport.getCurrentPosition();
    afterMove();
}
