#include <atomic>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "app/AudioOutput.h"
#include "editor/CustomGridModel.h"
#include "support/MainComponentFixture.h"
#include "support/MessagePump.h"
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

// The Audio Settings dialog changes the output under the transport: the
// device stops and starts again, or another one starts. A paused transport
// keeps its playlist and its place through it, and Play goes on from there.
struct OutputChangeTest : MainComponentFixture
{
    void SetUp() override
    {
        MainComponentFixture::SetUp();
        // No output opened at start: the dialog's closing connects the player.
        main->storeAudioDeviceState();
        ASSERT_TRUE(main->audioOutputOpen());
    }

    void TearDown() override
    {
        MainComponentFixture::TearDown();
        setSetting("audioDeviceState", "");
    }

    PlaybackController& player() const { return main->getPlayback(); }

    // One block as the running output asks for it, once the read-ahead
    // buffers hold it.
    juce::AudioBuffer<float> deliver()
    {
        auto* device = main->deviceManager.getCurrentAudioDevice();
        EXPECT_NE(device, nullptr);
        if (device != nullptr)
            EXPECT_TRUE(main->transportSource.waitUntilBuffered(device->getCurrentBufferSizeSamples(), 10000));
        juce::AudioBuffer<float> heard;
        EXPECT_TRUE(SilentAudioDevice::deliverBlock(main->deviceManager, &heard));
        return heard;
    }

    // A press of Play (or Pause), handled.
    void pressPlay()
    {
        player().playButton->triggerClick();
        ASSERT_TRUE(MessagePump::drain());
    }

    // The same while the output asks for blocks on a thread of its own, as a
    // sound card does: a pause waits for the faded-out block.
    void pressPlayWhileTheOutputRuns()
    {
        std::atomic<bool> pressed { false };
        std::thread output([&] {
            while (! pressed)
            {
                SilentAudioDevice::deliverBlock(main->deviceManager);
                juce::Thread::sleep(1);
            }
        });
        pressPlay();
        pressed = true;
        output.join();
    }
};

TEST_F(OutputChangeTest, PlayGoesOnFromWhereItPausedAfterTheOutputChanged)
{
    // Track 1's audio starts at frame 160 (pregap 150, index offset 10).
    ASSERT_TRUE(import({ tone("a.wav", 44100 * 8), tone("b.wav") }));
    constexpr juce::int64 trackOneAudio = 160 * 588;
    auto& transport = main->transportSource;
    const int entries = transport.getNumEntries();
    const auto* trackOneSource = transport.getEntry(2).source;

    // Play into the first track's sound.
    pressPlay();
    ASSERT_TRUE(transport.isPlaying());
    for (int i = 0; i < 20; ++i)
        deliver();
    ASSERT_GT(transport.getNextReadPosition(), trackOneAudio);

    const auto changeSetup = [](std::function<void(juce::AudioDeviceManager::AudioDeviceSetup&)> edit) {
        return [edit](juce::AudioDeviceManager& manager) {
            auto setup = manager.getAudioDeviceSetup();
            edit(setup);
            EXPECT_EQ(manager.setAudioDeviceSetup(setup, true), "");
        };
    };
    struct Case
    {
        const char* change;
        std::function<void(juce::AudioDeviceManager&)> apply;
        double rate;
        int block;
    };
    const std::vector<Case> cases = {
        { "another buffer size", changeSetup([](auto& s) { s.bufferSize = 256; }), 44100.0, 256 },
        { "another sample rate", changeSetup([](auto& s) { s.sampleRate = 48000.0; }), 48000.0, 256 },
        { "another device",
          changeSetup([](auto& s) {
              s.outputDeviceName = SilentAudioDevice::otherDeviceName;
              s.sampleRate = 44100.0;
              s.bufferSize = 1024;
          }),
          44100.0, 1024 },
        { "the device closed and opened again",
          [](juce::AudioDeviceManager& m) {
              m.closeAudioDevice();
              m.restartLastAudioDevice();
          },
          44100.0, 1024 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.change);
        pressPlayWhileTheOutputRuns();  // Pause
        ASSERT_FALSE(transport.isPlaying());
        const double paused = transport.getCurrentPosition();
        const int shown = player().updateRowAndTime();

        c.apply(main->deviceManager);
        auto* device = main->deviceManager.getCurrentAudioDevice();
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(device->isPlaying());
        EXPECT_EQ(device->getCurrentSampleRate(), c.rate);
        EXPECT_EQ(device->getCurrentBufferSizeSamples(), c.block);

        // The same playlist, not rebuilt, at the same place (counted in whole
        // samples of the output's rate); the clock agrees.
        EXPECT_EQ(transport.getNumEntries(), entries);
        EXPECT_EQ(transport.getEntry(2).source, trackOneSource);
        EXPECT_NEAR(transport.getCurrentPosition(), paused, 1.0 / 44100.0);
        EXPECT_EQ(player().updateRowAndTime(), shown);

        // Play: the button stays down and the output hears the track from
        // there on (fading in over its first 256 samples).
        pressPlay();
        ASSERT_TRUE(transport.isPlaying());
        EXPECT_TRUE(player().playButton->getToggleState());
        const juce::int64 from = transport.getNextReadPosition() - trackOneAudio;
        const auto heard = deliver();
        EXPECT_NEAR(transport.getCurrentPosition(), paused + c.block / c.rate, 8 / c.rate);
        if (c.rate == 44100.0)
        {
            for (int i = 0; i < c.block; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    ASSERT_NEAR(heard.getSample(ch, i) * 32768.0f,
                                ToneFiles::value(from + i, ch) * juce::jmin(1.0f, i / 256.0f), 0.01f)
                        << "sample " << i << ", channel " << ch;
        }
        else
        {
            EXPECT_GT(heard.getMagnitude(0, c.block), 0.05f);
        }
    }
    pressPlayWhileTheOutputRuns();  // Pause
    EXPECT_FALSE(transport.isPlaying());
}
