#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "app/DDPExportCommand.h"
#include "app/DDPExportJob.h"
#include "app/RunKey.h"
#include "editor/CustomGridModel.h"
#include "model/CDItem.h"
#include "model/DDPWriter.h"
#include "support/ProjectRows.h"
#include "support/RecordingPrompter.h"
#include "support/TestEnvironment.h"
#include "support/ToneFiles.h"

namespace
{
constexpr int spf = 588;

using ProjectRows::row;

struct DDPExportJobTest : ::testing::Test
{
    std::unique_ptr<juce::BlowFish> cipher = RunKey::makeCipher("0123abcd");
    juce::File sources = TestEnvironment::freshFolder("export-job-sources");
    juce::File set = TestEnvironment::freshFolder("export-job-set").getChildFile("set");
    CDItem cd;

    // Two tracks with CD-TEXT, the second behind a pause; `seconds` of audio each.
    void twoTracks(int seconds)
    {
        const int samples = seconds * 44100 + 100;
        auto a = ToneFiles::write(sources.getChildFile("a.wav"), samples);
        auto b = ToneFiles::write(sources.getChildFile("b.wav"), samples);
        cd.discTitle = "Disc";
        cd.items.add(row(1, 1, samples / spf, samples % spf, a));
        cd.items.add(row(2, 0, 20, 0));
        cd.items.add(row(2, 1, samples / spf, samples % spf, b));
        cd.items[2]->title = "Second";
        CustomGridModel::renumberItems(cd);
    }

    // Runs the message loop until the job's result has arrived (bounded).
    static bool waitForResult(const DDPExportJob& job)
    {
        for (int i = 0; i < 6000 && ! job.isFinished(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        return job.isFinished();
    }
};
}

// The job writes from its own copy of the project: changes to the open
// project after the job was made reach neither the worker nor the set, and
// the set is the one the writer makes from the project as it was. Each
// status line arrives once, in the writer's order, on the message thread.
TEST_F(DDPExportJobTest, WritesTheProjectAsItWasWhenMadeAndReportsEachStatus)
{
    twoTracks(2);
    const auto direct = TestEnvironment::freshFolder("export-job-direct").getChildFile("set");
    {
        DDPWriter writer(cd, direct, true, *cipher);
        ASSERT_TRUE(writer.write()) << writer.errorText;
    }

    DDPExportJob job(cd, set, true, *cipher);
    const auto messageThread = std::this_thread::get_id();
    juce::StringArray statuses;
    bool elsewhere = false;
    job.onStatus = [&](const juce::String& s) {
        statuses.add(s);
        elsewhere = elsewhere || std::this_thread::get_id() != messageThread;
    };
    int results = 0;
    job.onFinished = [&] { ++results; };
    // The open project is emptied and its rows changed before the job starts.
    cd.items.getFirst()->fileName = "missing.wav";
    cd.items.clear();
    cd.discTitle = {};

    job.start();
    EXPECT_EQ(job.getStatus(), "Preparing to write...");
    EXPECT_EQ(job.getProgress(), -1.0);
    ASSERT_TRUE(waitForResult(job));
    EXPECT_TRUE(job.succeeded()) << job.getErrorText();
    EXPECT_EQ(results, 1);
    EXPECT_FALSE(elsewhere);
    EXPECT_EQ(statuses.joinIntoString("|"),
              juce::StringArray({ "Preparing to write...", "Writing image...", "Writing PQDESCR...",
                                  "Writing CDTEXT.BIN...", "Writing DDPMS...", "Writing DDPID...",
                                  "Calculating MD5 checksums...\r\n\r\n(this can take a while)" })
                  .joinIntoString("|"));

    // Same files, same bytes (the control files are enciphered with the same key).
    auto names = [](const juce::File& folder) {
        juce::StringArray n;
        for (auto& f : folder.findChildFiles(juce::File::findFiles, false, "*"))
            n.add(f.getFileName());
        n.sort(false);
        return n;
    };
    ASSERT_EQ(names(set).joinIntoString(","), names(direct).joinIntoString(","));
    EXPECT_TRUE(names(set).contains("CDTEXT.BIN"));
    for (auto& name : names(set))
        EXPECT_TRUE(set.getChildFile(name).hasIdenticalContentTo(direct.getChildFile(name))) << name;
}

// A stop request, or the job going while its worker writes, ends the write
// without waiting on the message thread and leaves none of the set behind.
TEST_F(DDPExportJobTest, AStoppedOrDestroyedJobLeavesNoSetBehind)
{
    twoTracks(240);
    for (const bool destroy : { false, true })
    {
        SCOPED_TRACE(destroy ? "job destroyed" : "stop requested");
        set.deleteRecursively();
        auto job = std::make_unique<DDPExportJob>(cd, set, false, *cipher);
        bool finishedCalled = false;
        job->onFinished = [&] { finishedCalled = true; };
        job->start();
        // Wait until the worker is in the image (the bar moves or the image grows).
        for (int i = 0; i < 3000 && ! set.getChildFile("IMAGE.DAT").exists(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(2);
        ASSERT_TRUE(set.getChildFile("IMAGE.DAT").exists() || job->isFinished());
        if (destroy)
        {
            job.reset();
            // The messages still posted by the worker find no job.
            juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
            EXPECT_FALSE(finishedCalled);
        }
        else
        {
            job->requestStop();
            ASSERT_TRUE(waitForResult(*job));
            EXPECT_TRUE(finishedCalled);
            EXPECT_FALSE(job->succeeded());
            EXPECT_EQ(job->getErrorText(), "Process interrupted.");
        }
        EXPECT_FALSE(set.exists());
    }
}

// The "Please wait..." window cannot be stopped: Escape and its close
// button are ignored (JobProgressWindowTest). A quit dismisses it while the
// job writes: the job is stopped and clears away what it wrote, and no box
// comes, the program is quitting.
TEST_F(DDPExportJobTest, AQuitsDismissalStopsTheJobAndShowsNothing)
{
    twoTracks(300);
    RecordingPrompter prompter;
    juce::Timer::callAfterDelay(1, [] { juce::ModalComponentManager::getInstance()->cancelAllModalComponents(); });
    EXPECT_FALSE(DDPExportCommand::run(cd, set, false, cipher.get(), prompter));
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_FALSE(set.exists());
}

// Once the program quits, the message loop runs no more messages, the job's
// result among them: the wait ends at once, the job is stopped and clears
// away what it wrote, nothing is handed on and no box is shown. (In a
// process of its own: a quit ends the message loop of a process for good.)
TEST_F(DDPExportJobTest, AQuitEndsTheWaitAndLeavesNoSetBehind)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    twoTracks(300);
    EXPECT_EXIT(
        {
            // A wait that never ends fails here rather than at the test's time limit.
            std::thread([] {
                std::this_thread::sleep_for(std::chrono::seconds(60));
                std::_Exit(3);
            }).detach();
            RecordingPrompter prompter;
            juce::Timer::callAfterDelay(1, [] { juce::JUCEApplicationBase::quit(); });
            const bool exported = DDPExportCommand::run(cd, set, false, cipher.get(), prompter);
            std::_Exit(exported ? 1 : ! prompter.shown.empty() ? 2 : set.exists() ? 4 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}
