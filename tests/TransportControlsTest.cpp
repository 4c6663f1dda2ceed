#include "editor/CustomGridModel.h"
#include "playback/PlayPosition.h"
#include "support/MainComponentFixture.h"

namespace
{
// Rows after importing three 4-second files (pause 150 frames, index offset
// 10): 0 pregap 0..150; 1 track 1 at 150, audio 160..460; 2 pause 460..610;
// 3 track 2 at 610, audio 620..920; 4 pause 920..1070; 5 track 3 at 1070,
// audio 1080..1380.
struct TransportControlsTest : MainComponentFixture
{
    void SetUp() override
    {
        MainComponentFixture::SetUp();
        // No device pulls blocks here; the transport is driven by hand.
        if (main->audioOutputOpen())
            main->deviceManager.removeAudioCallback(&main->audioSourcePlayer);
    }

    PlaybackController& player() const { return main->getPlayback(); }

    void importThree() { ASSERT_TRUE(import({ tone("a.wav"), tone("b.wav"), tone("c.wav") })); }

    static void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil(30); }

    void key(int code)
    {
        EXPECT_TRUE(main->keyPressed(juce::KeyPress(code)));
        pump();
    }

    int selected() const { return main->gridModel->getSelectedRow(0); }
    int frame() const { return PlayPosition::framesAt(main->transportSource.getCurrentPosition()); }
    juce::String shown() const { return player().positionLabel->getText(); }

    void select(int row)
    {
        main->gridModel->selectRow(row);
        player().setPosition(-1.0);
    }
};

TEST_F(TransportControlsTest, PlayOnAnEmptyProjectOnlyResetsTheButton)
{
    player().playButton->triggerClick();
    pump();
    EXPECT_FALSE(main->transportSource.isPlaying());
    EXPECT_FALSE(player().playButton->getToggleState());
    EXPECT_FALSE(player().isTimerRunning());
    EXPECT_EQ(player().updateRowAndTime(), 0);
    EXPECT_EQ(shown(), "00:00");
}

TEST_F(TransportControlsTest, SpaceStartsAndStopsAndTheTimerFollows)
{
    importThree();
    ASSERT_EQ(main->transportSource.getNumEntries(), 9);
    ASSERT_EQ(selected(), -1);

    key(juce::KeyPress::spaceKey);
    EXPECT_EQ(selected(), 1);  // the first track
    EXPECT_TRUE(main->transportSource.isPlaying());
    EXPECT_TRUE(player().isTimerRunning());
    EXPECT_EQ(player().getTimerInterval(), 40);

    // Choosing the first track in the table moved the transport to it, so
    // the timer keeps that row selected.
    player().timerCallback();
    EXPECT_EQ(selected(), 1);
    EXPECT_EQ(player().playButton->symbol, TransportButton::pause);
    EXPECT_EQ(player().playButton->getTooltip(), "Pause playback of selected index");
    EXPECT_TRUE(player().playButton->getToggleState());
    EXPECT_EQ(player().getPlayRow(), 1);

    key(juce::KeyPress::spaceKey);
    EXPECT_FALSE(main->transportSource.isPlaying());
    EXPECT_FALSE(player().playButton->getToggleState());
    player().timerCallback();
    EXPECT_EQ(player().playButton->symbol, TransportButton::play);
    EXPECT_EQ(player().playButton->getTooltip(), "Play selected index");
    EXPECT_FALSE(player().isTimerRunning());

    EXPECT_FALSE(main->keyPressed(juce::KeyPress('a')));
}

// A rebuilt playlist (or its end) ends playback; the next tick resets the button.
TEST_F(TransportControlsTest, RebuildingThePlaylistStopsPlayback)
{
    importThree();
    select(3);
    player().startPlayback();
    player().timerCallback();
    ASSERT_TRUE(main->transportSource.isPlaying());
    EXPECT_TRUE(main->preparePlaylist());
    EXPECT_FALSE(main->transportSource.isPlaying());
    EXPECT_EQ(main->transportSource.getCurrentPosition(), 0.0);
    player().timerCallback();
    EXPECT_EQ(player().playButton->symbol, TransportButton::play);
    EXPECT_FALSE(player().isTimerRunning());
}

TEST_F(TransportControlsTest, DisplayCountsFromTheRowsAudioStart)
{
    importThree();
    select(3);
    EXPECT_EQ(frame(), 610);

    struct Case { double seconds; int frames; const char* text; };
    for (const auto& c : std::vector<Case> { { 610 / 75.0, -10, "00:00" },       // inside the index offset
                                             { 619 / 75.0, -1, "00:00" },
                                             { 620 / 75.0, 0, "00:00" },
                                             { 620 / 75.0 + 2.5, 187, "00:02" },
                                             { 919 / 75.0, 299, "00:03" } })
    {
        main->transportSource.setPosition(c.seconds);
        EXPECT_EQ(player().updateRowAndTime(), c.frames) << c.seconds;
        EXPECT_EQ(shown(), c.text) << c.seconds;
        EXPECT_NEAR(player().positionSlider->getValue(), juce::jlimit(0.0, 1.0, c.frames / 310.0), 1e-9);
    }

    // A pause row counts from its own start.
    select(2);
    main->transportSource.setPosition(460 / 75.0 + 1.0);
    EXPECT_EQ(player().updateRowAndTime(), 75);
    EXPECT_EQ(shown(), "00:01");
}

TEST_F(TransportControlsTest, WhilePlayingTheSelectionFollowsTheRowHeard)
{
    importThree();
    select(1);
    player().startPlayback();
    main->transportSource.setPosition(700 / 75.0);
    player().timerCallback();
    EXPECT_EQ(selected(), 3);
    main->transportSource.setPosition(1000 / 75.0);
    player().timerCallback();
    EXPECT_EQ(selected(), 4);
    EXPECT_EQ(player().getPlayRow(), 4);
}

TEST_F(TransportControlsTest, PositionNeededWhenTheTransportIsOutsideTheRow)
{
    importThree();
    select(3);
    EXPECT_FALSE(player().updatePositionNeeded());
    // Selecting a row in the table brings the transport to it.
    main->gridModel->selectRow(1);
    EXPECT_FALSE(player().updatePositionNeeded());
    main->transportSource.setPosition(0.0);
    EXPECT_TRUE(player().updatePositionNeeded());
    main->transportSource.setPosition(459 / 75.0);
    EXPECT_FALSE(player().updatePositionNeeded());
    main->transportSource.setPosition(460 / 75.0);
    EXPECT_TRUE(player().updatePositionNeeded());
}

TEST_F(TransportControlsTest, SliderReleaseMovesWithinTheSelectedRow)
{
    importThree();
    select(3);
    player().startPlayback();
    player().settrackPosition(0.5);
    EXPECT_EQ(frame(), 610 + 155);
    EXPECT_TRUE(main->transportSource.isPlaying());  // continues from there

    player().settrackPosition(1.0);
    EXPECT_EQ(frame(), 610 + 310 - 1);  // the row's last frame
    EXPECT_FALSE(main->transportSource.isPlaying());
    EXPECT_DOUBLE_EQ(player().getLastPosition(), main->transportSource.getCurrentPosition());
}

TEST_F(TransportControlsTest, UpAndDownJumpBetweenTracks)
{
    importThree();
    select(1);
    key(juce::KeyPress::downKey);
    EXPECT_EQ(selected(), 3);
    EXPECT_FALSE(player().keyClickPending());
    key(juce::KeyPress::downKey);
    EXPECT_EQ(selected(), 5);
    key(juce::KeyPress::downKey);  // the last track: nothing
    EXPECT_EQ(selected(), 5);

    // Playing: the jump restarts at the new track's start.
    player().startPlayback();
    main->transportSource.setPosition(1200 / 75.0);
    key(juce::KeyPress::upKey);  // Up always jumps, however far into the row
    EXPECT_EQ(selected(), 3);
    EXPECT_EQ(frame(), 610);
    EXPECT_TRUE(main->transportSource.isPlaying());
    EXPECT_FALSE(player().keyClickPending());

    main->transportSource.stop();
    select(1);
    key(juce::KeyPress::upKey);  // track 1: nothing earlier
    EXPECT_EQ(selected(), 1);
    select(0);
    key(juce::KeyPress::upKey);  // the pregap row: nothing at all
    EXPECT_EQ(selected(), 0);
}

// A click long after the button went down (a held button's repeat, or its
// release) scans one second; here the button was never pressed before.
TEST_F(TransportControlsTest, HeldButtonsScanOneSecond)
{
    importThree();
    select(3);
    player().buttonClicked(player().nextButton.get());
    EXPECT_EQ(frame(), 610 + 75);
    EXPECT_EQ(selected(), 3);
    player().buttonClicked(player().previousButton.get());
    EXPECT_EQ(frame(), 610);

    // Forward scanning stops at the last frame of the audio.
    select(5);
    main->transportSource.setPosition(1379 / 75.0 - 0.5);
    player().buttonClicked(player().nextButton.get());
    EXPECT_EQ(frame(), 1379);

    // Backward within the first second of the disc: no move.
    select(0);
    main->transportSource.setPosition(0.5);
    player().buttonClicked(player().previousButton.get());
    EXPECT_NEAR(main->transportSource.getCurrentPosition(), 0.5, 1e-6);

    // Playing, the scan fades out, jumps and plays on.
    select(3);
    player().startPlayback();
    player().buttonClicked(player().nextButton.get());
    EXPECT_EQ(frame(), 610 + 75);
    EXPECT_TRUE(main->transportSource.isPlaying());
}

TEST_F(TransportControlsTest, MissingSourceIsReportedWhenThePlaylistIsRebuilt)
{
    importThree();
    const auto b = folder.getChildFile("b.wav");
    ASSERT_TRUE(b.deleteFile());
    prompter.clear();
    prompter.acknowledge();
    EXPECT_FALSE(main->preparePlaylist());
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.titles()[0], "Error!");
    EXPECT_EQ(prompter.messages()[0], "File " + b.getFullPathName() + " does not exist.");
    // The pregap, track 1, the pause and track 2's index offset stay.
    EXPECT_EQ(main->transportSource.getNumEntries(), 5);
}

TEST_F(TransportControlsTest, RowArithmetic)
{
    importThree();
    struct Case { int frame, row; };
    for (const auto& c : std::vector<Case> { { 0, 0 }, { 149, 0 }, { 150, 1 }, { 459, 1 }, { 460, 2 },
                                             { 919, 3 }, { 1379, 5 }, { 5000, 5 } })
        EXPECT_EQ(PlayPosition::rowAt(cd(), c.frame), c.row) << c.frame;
    EXPECT_EQ(PlayPosition::firstTrackRow(cd()), 1);
    EXPECT_EQ(PlayPosition::previousTrackRow(cd(), 5), 3);
    EXPECT_EQ(PlayPosition::previousTrackRow(cd(), 1), -1);
    EXPECT_EQ(PlayPosition::nextTrackRow(cd(), 3), 5);
    EXPECT_EQ(PlayPosition::nextTrackRow(cd(), 5), -1);
    EXPECT_EQ(PlayPosition::timeText(-4499), "00:59");
    EXPECT_EQ(PlayPosition::timeText(4500), "01:00");

    IndexItem tiny;
    tiny.start = CDDuration(100);
    tiny.length = CDDuration(1);
    bool atEnd = false;
    EXPECT_DOUBLE_EQ(PlayPosition::sliderTarget(tiny, 1.0, atEnd), 100 / 75.0);
    EXPECT_TRUE(atEnd);
    EXPECT_EQ(PlayPosition::sliderValue(IndexItem(), 5), 0.0);
}
}
