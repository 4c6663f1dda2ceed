#include "support/MainComponentFixture.h"

#include "app/PQSheetFlow.h"
#include "app/PQSheetJob.h"
#include "app/StepWorkflow.h"
#include "support/MessagePump.h"

namespace
{
// The flow as the Tools menu wires it, with the level measurement run by the
// real job on its thread while the test pumps the messages (no window).
struct PQSheetFlowTest : MainComponentFixture
{
    bool stopAtOnce = false;
    int measured = 0;
    int opened = 0;

    std::unique_ptr<PQSheetFlow> flow()
    {
        auto f = std::make_unique<PQSheetFlow>(cd(), prompter);
        f->finishProject = [this] { return main->getWorkflow().finishAndLock(); };
        f->setFolder = [this] { return main->getState().getWorkingFolder(); };
        f->measureLevels = [this](const std::vector<LevelMeter::TrackRange>& ranges) {
            ++measured;
            PQSheetJob job(ranges, 2);
            if (stopAtOnce)
                job.requestStop();  // Stop pressed as the bar appears
            job.start();
            EXPECT_TRUE(MessagePump::until([&] { return job.isFinished(); }, 60000));
            return job.getLevels();
        };
        f->openFile = [this](const juce::File&) { return ++opened > 0; };
        f->program = "Zelvo Plindor test";
        return f;
    }

    juce::String pdfText(const juce::File& pdf)
    {
        juce::ChildProcess p;
        if (! p.start(juce::StringArray { "pdftotext", "-layout", pdf.getFullPathName(), "-" }))
            return {};
        return p.readAllProcessOutput();
    }

    void twoTracks()
    {
        ASSERT_TRUE(import({ tone("one.wav", 44100 * 5), tone("two.wav", 44100 * 6) }, -1, true));
        cd().discTitle = "Album";
        prompter.clear();
        prompter.fileChooserTitles.clear();
    }
};
}

TEST_F(PQSheetFlowTest, FinishesMeasuresSavesAndOffersToOpen)
{
    twoTracks();
    const auto pdf = folder.getChildFile("sheet.pdf");
    prompter.answerSaveFile(pdf);
    prompter.answer("Yes");  // open it
    EXPECT_EQ(flow()->run(), pdf) << prompter.messages().joinIntoString("|");
    EXPECT_EQ(prompter.suggestedNames, std::vector<juce::String> { "Album PQ.pdf" });
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(measured, 1);

    // Finished as by Step 2: locked, the set written and read back.
    EXPECT_TRUE(main->getState().hasSnapshot());
    EXPECT_FALSE(main->step1Button->isEnabled());
    const auto text = pdfText(pdf);
    EXPECT_TRUE(text.contains("one")) << text;
    EXPECT_TRUE(text.contains("IMAGE.DAT"));
    EXPECT_TRUE(text.contains(juce::MD5(main->getState().getWorkingFolder().getChildFile("IMAGE.DAT")).toHexString()));
    EXPECT_TRUE(text.contains("LUFS"));
    // The tones are measured: no track shows the dash of a level not measured.
    EXPECT_FALSE(text.contains("  -   ")) << text;

    // A second sheet of the finished project: no second finish; the name
    // without an ending gets ".pdf"; "No" opens nothing.
    const auto folderBefore = main->getState().getWorkingFolder();
    prompter.answerSaveFile(folder.getChildFile("again"));
    prompter.answer("No");
    EXPECT_EQ(flow()->run(), folder.getChildFile("again.pdf"));
    EXPECT_EQ(main->getState().getWorkingFolder(), folderBefore);
    EXPECT_EQ(opened, 1);
}

TEST_F(PQSheetFlowTest, AProjectStepTwoRefusesGetsTheSameMessagesAndNoSheet)
{
    // A track shorter than 4 seconds.
    ASSERT_TRUE(import({ tone("one.wav", 44100 * 5), tone("short.wav", 44100) }, -1, true));
    prompter.clear();
    prompter.fileChooserTitles.clear();
    prompter.acknowledge();
    EXPECT_FALSE(main->getWorkflow().finishAndLock());
    const auto stepMessages = prompter.messages();
    ASSERT_EQ(stepMessages.size(), 1);
    prompter.clear();

    prompter.acknowledge();
    EXPECT_EQ(flow()->run(), juce::File());
    EXPECT_EQ(prompter.messages(), stepMessages);
    EXPECT_EQ(measured, 0);
    EXPECT_TRUE(prompter.fileChooserTitles.empty());
    EXPECT_FALSE(main->getState().hasSnapshot());
}

TEST_F(PQSheetFlowTest, StopCancelAndAnUnwritableFolderLeaveNoFile)
{
    twoTracks();

    // Stop during the measurement: no chooser, no file, no box.
    stopAtOnce = true;
    EXPECT_EQ(flow()->run(), juce::File());
    EXPECT_EQ(measured, 1);
    EXPECT_TRUE(prompter.fileChooserTitles.empty());
    EXPECT_TRUE(prompter.shown.empty()) << prompter.messages().joinIntoString("|");
    stopAtOnce = false;

    // The chooser cancelled.
    prompter.answerSaveFile({});
    EXPECT_EQ(flow()->run(), juce::File());
    EXPECT_TRUE(prompter.shown.empty());

    // A folder that cannot be written: the reason, and nothing in it (as
    // root, where permissions do not bind, the read-only process file system).
    const auto readOnly = TestEnvironment::freshFolder("pq-locked");
    ASSERT_TRUE(readOnly.setReadOnly(true));
    const auto locked = readOnly.getChildFile("probe").create().wasOk() ? juce::File("/proc/self") : readOnly;
    {
        prompter.answerSaveFile(locked.getChildFile("sheet.pdf"));
        prompter.acknowledge();
        EXPECT_EQ(flow()->run(), juce::File());
        ASSERT_EQ(prompter.messages().size(), 1);
        EXPECT_TRUE(prompter.messages()[0].startsWith("The PQ sheet could not be written to "));
        EXPECT_FALSE(locked.getChildFile("sheet.pdf").exists());
    }
    readOnly.setReadOnly(false);
}

TEST_F(PQSheetFlowTest, AJobDestroyedWhileMeasuringEndsCleanly)
{
    twoTracks();
    ASSERT_TRUE(main->getWorkflow().finishAndLock());
    std::vector<LevelMeter::TrackRange> ranges;
    juce::String error;
    ASSERT_TRUE(LevelMeter::rangesOfProject(cd(), ranges, error)) << error;
    {
        PQSheetJob job(ranges);
        job.start();
    }
    MessagePump::drain();

    PQSheetJob job(ranges);
    bool told = false;
    job.onFinished = [&] { told = true; };
    job.start();
    ASSERT_TRUE(MessagePump::until([&] { return job.isFinished(); }, 60000));
    EXPECT_TRUE(told);
    ASSERT_TRUE(job.getLevels().measured());
    EXPECT_EQ(job.getLevels().tracks.size(), 2u);
    EXPECT_DOUBLE_EQ(job.getProgress(), 1.0);
}

// The measuring window: it closes once the levels are in; its Stop button
// ends the measurement as stopped, so the flow writes nothing.
TEST_F(PQSheetFlowTest, TheWindowMeasuresAndItsStopButtonStops)
{
    ASSERT_TRUE(import({ tone("one.wav", 44100 * 30), tone("two.wav", 44100 * 30) }, -1, true));
    prompter.clear();
    ASSERT_TRUE(main->getWorkflow().finishAndLock());
    std::vector<LevelMeter::TrackRange> ranges;
    juce::String error;
    ASSERT_TRUE(LevelMeter::rangesOfProject(cd(), ranges, error)) << error;

    const auto measured = PQSheetFlow::measureInWindow(ranges);
    ASSERT_TRUE(measured.measured()) << measured.errorText;
    EXPECT_EQ(measured.tracks.size(), 2u);

    // Hours of audio (the same ranges over and over), so Stop comes long
    // before the end.
    std::vector<LevelMeter::TrackRange> hours;
    for (int i = 0; i < 200; ++i)
        for (auto r : ranges)
        {
            r.track = (int) hours.size() + 1;
            hours.push_back(r);
        }
    bool clicked = false;
    juce::Timer::callAfterDelay(1, [&clicked] {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* w = dynamic_cast<juce::AlertWindow*>(juce::Desktop::getInstance().getComponent(i)))
                for (auto* child : w->getChildren())
                    if (auto* b = dynamic_cast<juce::Button*>(child); b != nullptr && b->getButtonText() == "Stop")
                    {
                        b->triggerClick();
                        clicked = true;
                    }
    });
    const auto stopped = PQSheetFlow::measureInWindow(hours);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(stopped.outcome, LevelMeter::Result::Outcome::stopped);
}
