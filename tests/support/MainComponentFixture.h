#pragma once

#include <gtest/gtest.h>

#include "app/MainComponent.h"
#include "app/StoredSettings.h"
#include "support/RecordingPrompter.h"
#include "support/SilentAudioDevice.h"
#include "support/TestEnvironment.h"
#include "support/ToneFiles.h"

// A real main component of an Individual Files project, with every box
// recorded, and a folder for audio files.
struct MainComponentFixture : ::testing::Test
{
    RecordingPrompter prompter;
    std::unique_ptr<MainComponent> main;
    juce::File folder;

    void SetUp() override
    {
        setSetting("defaultpause", "150");
        setSetting("indexoffset", "10");
        folder = TestEnvironment::freshFolder("main-component-files");
        start();
    }

    // A new main component (after a test has deleted the last one).
    void start()
    {
        prompter.answer(1);  // "Master Type": Individual Files
        prompter.acknowledge();  // "Couldn't open an output device!" (no sound device in the tests)
        main = std::make_unique<MainComponent>(nullptr);
        // An output device whatever the machine has: the transport only
        // plays with one open.
        ASSERT_TRUE(SilentAudioDevice::openIn(main->deviceManager));
        prompter.clear();
    }

    void TearDown() override
    {
        main.reset();
        setSetting("defaultpause", "150");
        setSetting("indexoffset", "10");
    }

    static void setSetting(const juce::String& key, const juce::String& value)
    {
        StoredSettings::getInstance()->getProps()->setValue(key, value);
    }

    CDItem& cd() { return main->cdItem; }

    juce::File tone(const juce::String& name, juce::int64 samples = 44100 * 4, ToneFiles::Spec spec = {})
    {
        spec.samples = samples;
        return ToneFiles::write(folder.getChildFile(name), spec);
    }

    // Imports the files after the given table row; answers the title question
    // with titles ("Yes") or not, and the closing "Song Order" box.
    bool import(juce::Array<juce::File> files, int selectedRow = -1, bool titles = false)
    {
        prompter.answerFiles(files);
        prompter.answer(titles ? "Yes" : "No");
        prompter.answer("OK");
        return main->importTrack(selectedRow);
    }
};
