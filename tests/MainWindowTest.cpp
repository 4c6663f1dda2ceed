/*
 * Tests how the main component starts, when quitting asks first, and how the main window sizes and
 * restores itself. Building the component shows the master-type question and then a warning that
 * no output device could be opened, so each test queues an answer and an acknowledgement in a
 * recording prompter before construction. The prompter records every box shown (title, message,
 * buttons, key bindings), which the tests read back. Window tests share stored settings across two
 * windows in sequence.
 */
#include <gtest/gtest.h>

#include "app/MainComponent.h"
#include "app/MainWindow.h"
#include "app/StoredSettings.h"
#include "editor/CustomGridModel.h"
#include "support/RecordingPrompter.h"

namespace
{
// Indices of the question's buttons in the order they appear.
constexpr int audioCD = 0;          // buttons of the "Master Type" question
constexpr int individualFiles = 1;
constexpr int ddpImageSet = 2;
}

TEST(MainComponentStart, AsksMasterTypeFirstAndLabelsStepOne)
{
    // Each answer must set the master type and the first step button's text and tooltip.
    for (auto [answer, type, label] : { std::tuple { individualFiles, MasterType::individualFiles, "Load Files" }, { audioCD, MasterType::audioCD, "Copy CD" },
                                                { ddpImageSet, MasterType::ddpImageSet, "Open DDP" } })
    {
        RecordingPrompter prompts;
        // The answer is queued before the acknowledgement because the question is shown before the
        // device warning.
        prompts.answer(answer);
        prompts.acknowledge();  // "Couldn't open an output device!"
        MainComponent main(nullptr);

        ASSERT_GE(prompts.shown.size(), 1u);
        const auto& q = prompts.shown.front();
        EXPECT_EQ(q.title, "Master Type");
        EXPECT_EQ(q.note, "Please specify what type of master you want to use as a source.");
        EXPECT_EQ(q.buttons, juce::StringArray({ "Audio CD (Physical Disc)", "Individual Files (WAV, AIFF, FLAC)",
                                                 "DDP Image Set" }));

        // After start only step 1 is enabled; the totals, playback position and the remaining
        // initial state are checked as the constructor leaves them.
        EXPECT_EQ(main.getState().getMasterType(), type);
        EXPECT_EQ(main.step1Button->getButtonText(), label);
        EXPECT_EQ(main.step1Button->getTooltip(), label);
        EXPECT_TRUE(main.step1Button->isEnabled());
        EXPECT_FALSE(main.step2Button->isEnabled());
        EXPECT_EQ(main.step2Button->getButtonText(), "Burn Test CD");
        EXPECT_FALSE(main.step3Button->isEnabled());
        EXPECT_FALSE(main.mcnEditor->isVisible());
        EXPECT_EQ(main.totalLengthLabel->getText(), "00:00:00");
        EXPECT_EQ(main.getPlayback().positionLabel->getText(), "00:00");
        EXPECT_EQ(main.cdItem.language, 9);
        EXPECT_NE(main.cipher, nullptr);
        EXPECT_FALSE(main.getState().isLocked());
    }
}

TEST(MainComponentStart, NoAudioDeviceIsOneWarningAndTheProgramGoesOn)
{
    RecordingPrompter prompts;
    prompts.answer(individualFiles);
    prompts.acknowledge();  // "Couldn't open an output device!"
    MainComponent main(nullptr);
    int warnings = 0;
    // Only boxes titled "Warning!" count; exactly one may appear, and the program still builds
    // without an audio output.
    for (const auto& r : prompts.shown)
        if (r.title == "Warning!")
        {
            ++warnings;
            EXPECT_TRUE(r.message.startsWith("Couldn't open an output device!\n\n"));
        }
    EXPECT_EQ(warnings, 1);
    EXPECT_FALSE(main.audioOutputOpen());
}

TEST(MainComponentQuit, AsksOnlyWithUnuploadedRowsAndEscapeStays)
{
    RecordingPrompter prompts;
    prompts.answer(individualFiles);
    prompts.acknowledge();  // "Couldn't open an output device!"
    MainComponent main(nullptr);
    // Cleared so the checks below see only boxes raised by closeAllowed.
    prompts.clear();

    // With no rows, closing is allowed without any box.
    EXPECT_TRUE(main.closeAllowed());  // empty project
    EXPECT_TRUE(prompts.shown.empty());

    // One row not yet uploaded is enough to make quitting ask.
    auto row = makeIndexItem();
    row->track = 1;
    row->index = 1;
    main.cdItem.items.add(row);

    // The answer is given by button text; "OK" keeps the program open.
    prompts.answer("OK");
    EXPECT_FALSE(main.closeAllowed());
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].title, "Warning!");
    EXPECT_EQ(prompts.shown[0].buttons, juce::StringArray({ "OK", "Exit" }));
    EXPECT_TRUE(prompts.shown[0].message.startsWith("Warning, you have not completed the upload process."));
    EXPECT_EQ(prompts.shown[0].message,
              "Warning, you have not completed the upload process. Your content has not been uploaded to our servers. "
              "If you wish to finish your upload now click OK and complete Step 3 before exiting the software.");
    EXPECT_EQ(prompts.shown[0].icon, Prompter::Icon::warning);
    EXPECT_EQ(prompts.shown[0].returnKeyButton, 0);
    // Escape is bound to "OK": the program stays.
    EXPECT_EQ(prompts.shown[0].escapeKeyButton, 0);

    prompts.answer("Exit");
    EXPECT_TRUE(main.closeAllowed());

    // -1 means the box was closed without a button, which also keeps the program open.
    prompts.answer(-1);  // closed without a choice
    EXPECT_FALSE(main.closeAllowed());

    // Once the project is marked uploaded, closing needs no box even with rows present.
    main.getState().markUploaded();
    prompts.clear();
    EXPECT_TRUE(main.closeAllowed());
    EXPECT_TRUE(prompts.shown.empty());
}

TEST(MainWindowTest, FirstSizeLimitsAndRestoredPosition)
{
    // An empty stored position makes the first window open at its default size.
    StoredSettings::getInstance()->getProps()->setValue("lastMainWindowPos", "");
    {
        RecordingPrompter prompts;
        prompts.answer(individualFiles);
        prompts.acknowledge();  // "Couldn't open an output device!"
        MainWindow window;
        EXPECT_EQ(window.getName(), "Zelvo Plindor");
        EXPECT_EQ(window.getWidth(), 921);
        EXPECT_EQ(window.getHeight(), 610);
        auto* limits = window.getConstrainer();
        ASSERT_NE(limits, nullptr);
        EXPECT_EQ(limits->getMinimumWidth(), 800);
        EXPECT_EQ(limits->getMinimumHeight(), 600);
        // The new bounds are stored when the window is destroyed at the end of this block, which
        // the check below reads.
        window.setBounds(40, 50, 1000, 700);
    }
    const auto saved = StoredSettings::getInstance()->getProps()->getValue("lastMainWindowPos");
    EXPECT_TRUE(saved.isNotEmpty());
    {
        RecordingPrompter prompts;
        prompts.answer(individualFiles);
        prompts.acknowledge();  // "Couldn't open an output device!"
        // A second window restores the size saved by the first.
        MainWindow window;
        EXPECT_EQ(window.getWidth(), 1000);
        EXPECT_EQ(window.getHeight(), 700);
    }
}
