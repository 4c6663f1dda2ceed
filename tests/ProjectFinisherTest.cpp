#include <gtest/gtest.h>

#include "app/MainComponent.h"
#include "app/ProjectFinisher.h"
#include "support/RecordingPrompter.h"

namespace
{
struct Finishing : ::testing::Test
{
    RecordingPrompter prompts;
    std::unique_ptr<MainComponent> main;
    juce::StringArray calls;
    int checkResult = 1;
    bool exportResult = true, importResult = true;
    juce::File exportedTo;

    void SetUp() override
    {
        prompts.answer(1);
        prompts.acknowledge();  // "Couldn't open an output device!"
        main = std::make_unique<MainComponent>(nullptr);
        prompts.clear();
        for (int i = 0; i < 2; ++i)
        {
            auto r = makeIndexItem();
            r->track = i + 1;
            r->index = 1;
            r->title = "T" + juce::String(i);
            main->cdItem.items.add(r);
        }
        main->cdItem.discTitle = "Album";
        main->cdItem.mcn = "4006381333931";
    }

    ProjectFinisher finisher()
    {
        ProjectFinisher::Hooks h;
        h.checkDisc = [this] { calls.add("check"); return checkResult; };
        h.exportDDP = [this](const juce::File& f) {
            calls.add("export");
            exportedTo = f;
            f.getChildFile("IMAGE.DAT").replaceWithText("x");
            return exportResult;
        };
        h.importDDP = [this](const juce::File&) {
            calls.add("import");
            main->newProject();  // the reload starts from an empty project
            if (importResult)
                main->cdItem.items.add(makeIndexItem());
            return importResult;
        };
        return ProjectFinisher(*main, h);
    }
};
}

TEST_F(Finishing, SuccessKeepsEditedRowsAsSnapshotAndMakesAFreshFolder)
{
    const auto edited = main->cdItem.items;
    auto f = finisher();
    ASSERT_TRUE(f.finishProject());
    EXPECT_EQ(calls, juce::StringArray({ "check", "export", "import" }));
    EXPECT_EQ(main->snapshot, edited);
    EXPECT_EQ(main->snapshot[0]->title, "T0");
    EXPECT_FALSE(main->step1Button->isEnabled());

    const auto first = main->workingFolder;
    EXPECT_EQ(first, exportedTo);
    EXPECT_EQ(first.getParentDirectory(), ProjectFinisher::temporaryFolder());
    EXPECT_EQ(first.getFileName().length(), 8);
    EXPECT_TRUE(first.getFileName().containsOnly("0123456789abcdef"));
    EXPECT_EQ(first.getChildFile("Filetype.txt").loadFileAsString(), "Mastertype: Individual Files");

    // A second finish replaces the folder and deletes the first one.
    main->cdItem.items = edited;
    main->snapshot.clear();
    ASSERT_TRUE(f.finishProject());
    EXPECT_NE(main->workingFolder, first);
    EXPECT_FALSE(first.exists());
    EXPECT_TRUE(main->workingFolder.isDirectory());
}

TEST_F(Finishing, CopiesAreWrittenNotTheEditedRows)
{
    const auto edited = main->cdItem.items;
    ProjectFinisher::Hooks h;
    h.checkDisc = [] { return 1; };
    IndexItemList seen;
    h.exportDDP = [&](const juce::File&) { seen = main->cdItem.items; return true; };
    h.importDDP = [&](const juce::File&) { return true; };
    ProjectFinisher f(*main, h);
    ASSERT_TRUE(f.finishProject());
    ASSERT_EQ(seen.size(), 2);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_NE(seen[i], edited[i]);
        EXPECT_EQ(seen[i]->title, edited[i]->title);
    }
}

TEST_F(Finishing, RefusalOrLockedChangesNothing)
{
    const auto edited = main->cdItem.items;
    checkResult = 0;
    auto f = finisher();
    EXPECT_FALSE(f.finishProject());
    EXPECT_EQ(calls, juce::StringArray({ "check" }));
    EXPECT_EQ(main->cdItem.items, edited);
    EXPECT_TRUE(main->snapshot.isEmpty());
    EXPECT_EQ(main->workingFolder, juce::File());

    calls.clear();
    main->locked = true;
    EXPECT_TRUE(f.finishProject());
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(Finishing, FailedWriteOrReloadLeavesTheProjectAsItWasAndNoFolder)
{
    for (int failing = 0; failing < 2; ++failing)
    {
        SetUp();
        calls.clear();
        exportResult = failing != 0;
        importResult = failing != 1;
        const auto edited = main->cdItem.items;
        const auto pregap = main->cdItem.pregapItem;
        auto f = finisher();
        EXPECT_FALSE(f.finishProject());
        EXPECT_EQ(main->cdItem.items, edited) << failing;
        EXPECT_TRUE(main->snapshot.isEmpty()) << failing;
        EXPECT_EQ(main->cdItem.discTitle, "Album") << failing;
        EXPECT_EQ(main->cdItem.mcn, "4006381333931") << failing;
        EXPECT_EQ(main->cdItem.pregapItem, pregap) << failing;
        EXPECT_FALSE(exportedTo.exists()) << failing;
        EXPECT_EQ(main->workingFolder, juce::File()) << failing;
        EXPECT_TRUE(main->step1Button->isEnabled()) << failing;
    }
}

TEST(FinishingText, FileTypeContent)
{
    EXPECT_EQ(ProjectFinisher::fileTypeText(MasterType::audioCD), "Mastertype: Audio CD");
    EXPECT_EQ(ProjectFinisher::fileTypeText(MasterType::individualFiles), "Mastertype: Individual Files");
}

TEST_F(Finishing, FailedReloadShowsTheRestoredProjectAgain)
{
    main->refreshTable();
    main->updateCDTextDisplay(false);
    const auto totalBefore = main->totalLengthLabel->getText();
    int restoredCalls = 0;
    ProjectFinisher::Hooks h;
    h.checkDisc = [] { return 1; };
    h.exportDDP = [](const juce::File& f) { return f.getChildFile("IMAGE.DAT").replaceWithText("x"); };
    // The real reload: a folder without a set empties the project and fails.
    h.importDDP = [&](const juce::File& f) { return main->importDDP(f); };
    h.restored = [&] { ++restoredCalls; main->showProject(); };
    ProjectFinisher f(*main, h);

    prompts.acknowledge();  // the reload: "File not found: DDPID."
    EXPECT_FALSE(f.finishProject());
    EXPECT_EQ(restoredCalls, 1);
    EXPECT_EQ(main->cdItem.items.size(), 2);
    // The fields show the project's own text again, so leaving one keeps it.
    EXPECT_EQ(main->titleEditor->getText(), "Album");
    EXPECT_EQ(main->mcnEditor->getText(), "4006381333931");
    EXPECT_EQ(main->totalLengthLabel->getText(), totalBefore);

    // A refused finish or a failed write touches nothing shown.
    h.checkDisc = [] { return 0; };
    EXPECT_FALSE(ProjectFinisher(*main, h).finishProject());
    h.checkDisc = [] { return 1; };
    h.exportDDP = [](const juce::File&) { return false; };
    EXPECT_FALSE(ProjectFinisher(*main, h).finishProject());
    EXPECT_EQ(restoredCalls, 1);
}
