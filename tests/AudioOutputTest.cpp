#include <gtest/gtest.h>

#include "app/AudioOutput.h"
#include "editor/CustomGridModel.h"
#include "support/MainComponentFixture.h"
#include "support/SilentAudioDevice.h"

namespace
{
// A machine without any sound device: no device types at all.
struct NoDevices : juce::AudioDeviceManager
{
    void createAudioDeviceTypes(juce::OwnedArray<juce::AudioIODeviceType>&) override {}
};

struct SilentDevices : juce::AudioDeviceManager
{
    void createAudioDeviceTypes(juce::OwnedArray<juce::AudioIODeviceType>& types) override
    {
        types.add(SilentAudioDevice::makeType().release());
    }
};
}

TEST(AudioOutput, NoDeviceIsAFailureWithItsReason)
{
    NoDevices manager;
    const juce::String error = AudioOutput::open(manager, nullptr);
    EXPECT_EQ(error, "No audio output device was found.");
    EXPECT_FALSE(AudioOutput::isOpen(manager));
}

TEST(AudioOutput, AnOpenedDeviceIsNoFailure)
{
    SilentDevices manager;
    EXPECT_EQ(AudioOutput::open(manager, nullptr), "");
    EXPECT_TRUE(AudioOutput::isOpen(manager));

    // A saved state naming a device that is gone falls back to the default one.
    auto saved = juce::parseXML("<DEVICESETUP deviceType=\"Silent test output\" audioOutputDeviceName=\"Gone\"/>");
    SilentDevices again;
    EXPECT_EQ(AudioOutput::open(again, saved.get()), "");
    EXPECT_TRUE(AudioOutput::isOpen(again));
}

// Without an output device the transport refuses to start: nothing would
// pull its audio, and the controls would show it playing at a frozen time.
struct NoOutputTest : MainComponentFixture
{
};

TEST_F(NoOutputTest, PlayRefusesAndLeavesTheControlsIdle)
{
    prompter.answerFiles({ tone("a.wav"), tone("b.wav") });
    prompter.answer("No");
    prompter.answer("OK");
    ASSERT_TRUE(main->importTrack(-1));
    main->deviceManager.closeAudioDevice();

    // Play says why nothing plays, and where a device is chosen.
    prompter.clear();
    prompter.acknowledge(2);
    main->getPlayback().playButton->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(30);
    ASSERT_EQ(prompter.shown.size(), 1u) << prompter.messages().joinIntoString(" | ");
    EXPECT_EQ(prompter.shown[0].title, "Warning!");
    EXPECT_EQ(prompter.shown[0].icon, Prompter::Icon::warning);
    EXPECT_EQ(prompter.shown[0].message, AudioOutput::cannotPlayText());
    EXPECT_TRUE(prompter.shown[0].message.contains("Tools > Audio Settings"));
    EXPECT_FALSE(main->transportSource.isPlaying());
    EXPECT_FALSE(main->getPlayback().playButton->getToggleState());
    EXPECT_FALSE(main->getPlayback().isTimerRunning());
    EXPECT_EQ(main->getPlayback().playButton->symbol, TransportButton::play);

    main->getPlayback().startPlayback();
    EXPECT_FALSE(main->transportSource.isPlaying());
    EXPECT_FALSE(main->getPlayback().isTimerRunning());
    EXPECT_EQ(prompter.shown.size(), 2u);
    prompter.clear();

    // With the device back, the same press plays.
    ASSERT_TRUE(SilentAudioDevice::openIn(main->deviceManager));
    main->getPlayback().playButton->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(30);
    EXPECT_TRUE(main->transportSource.isPlaying());
    EXPECT_TRUE(main->getPlayback().isTimerRunning());
    main->transportSource.stop();
    main->getPlayback().stopTimer();
}
