/*
 * Checks the finish sequence ProjectFinisher runs through its FinishOperations: check the disc,
 * export the image, then reload it. The fixture stands in for both the view and the operations and
 * logs each call in order. On success the edited rows become the state's snapshot, a fresh working
 * folder holds the image, and Step 1 is disabled. A refusal or a locked state leaves everything as
 * it was. A failed write or reload puts the project back, removes the folder and enables Step 1
 * again.
 */
#include <gtest/gtest.h>

#include "app/FinishOperations.h"
#include "app/MainComponent.h"
#include "app/ProjectFinisher.h"
#include "app/WorkflowState.h"
#include "app/WorkflowView.h"
#include "support/RecordingPrompter.h"

namespace
{
// The finisher on its own state and project, with the validation, the
// writer and the reader faked and logged.
struct Finishing : ::testing::Test, WorkflowView, FinishOperations
{
    RecordingPrompter prompts;
    CDItem project;
    WorkflowState state { MasterType::individualFiles };
    // Names of the faked operations in the order the finisher called them; the tests compare whole
    // sequences.
    juce::StringArray calls;
    // Returned by checkDisc; 0 makes the finisher stop after the check and return false.
    int checkResult = 1;
    bool exportResult = true, importResult = true;
    // The folder last handed to exportDDP, kept so a failed finish can be shown to have removed
    // it.
    juce::File exportedTo;
    // Last value the finisher passed for Step::load; starts true as the view would.
    bool step1Enabled = true;
    // Per-track report that exportDDP hands back through its out-parameter, as the image writer
    // would.
    TrackSources exportSources;

    void SetUp() override
    {
        // Reset and clear both, since the failure test calls SetUp again after importDDP has
        // emptied the project.
        project.reset();
        project.items.clear();
        for (int i = 0; i < 2; ++i)
        {
            auto r = makeIndexItem();
            r->track = i + 1;
            r->index = 1;
            r->title = "T" + juce::String(i);
            project.items.add(r);
        }
        project.discTitle = "Album";
        project.mcn = "4006381333931";
    }

    void TearDown() override
    {
        // The finisher creates the working folder under its temporary folder; removing it keeps
        // runs from leaving folders behind.
        if (state.getWorkingFolder().isDirectory())
            state.getWorkingFolder().deleteRecursively();
    }

    // WorkflowView: only Step 1 is the finisher's.
    void enableStep(Step step, bool enabled) override
    {
        // ASSERT in a void override fails the test if the finisher touches any other step.
        ASSERT_EQ(step, Step::load);
        step1Enabled = enabled;
    }
    // The finisher must never call these view members; any call fails the test.
    void showMakeChanges(bool) override { FAIL(); }
    void setDiscFieldsReadOnly(bool) override { FAIL(); }
    void showMcnFieldWhenFilled() override { FAIL(); }
    void refresh() override { FAIL(); }

    // FinishOperations
    int checkDisc() override { calls.add("check"); return checkResult; }
    bool exportDDP(juce::File f, TrackSources& sources) override
    {
        calls.add("export");
        sources = exportSources;
        exportedTo = f;
        // A file in the folder means the finisher's cleanup has to remove a folder that is not
        // empty.
        f.getChildFile("IMAGE.DAT").replaceWithText("x");
        return exportResult;
    }
    bool importDDP(juce::File) override
    {
        calls.add("import");
        // The project is left empty on a failed reload too, so the finisher has to restore the
        // edited project itself.
        project.reset();  // the reload starts from an empty project
        if (importResult)
            project.items.add(makeIndexItem());
        return importResult;
    }
    void showProject() override { calls.add("show"); }

    ProjectFinisher finisher() { return ProjectFinisher(state, project, *this, *this); }
};
}

TEST_F(Finishing, SuccessKeepsEditedRowsAsSnapshotAndMakesAFreshFolder)
{
    // A copy of the row pointers; the snapshot must hold these same row objects, while the export
    // sees copies.
    const auto edited = project.items;
    auto f = finisher();
    ASSERT_TRUE(f.finishProject());
    EXPECT_EQ(calls, juce::StringArray({ "check", "export", "import" }));
    EXPECT_EQ(state.getSnapshot(), edited);
    EXPECT_EQ(state.getSnapshot()[0]->title, "T0");
    EXPECT_FALSE(step1Enabled);

    const auto first = state.getWorkingFolder();
    EXPECT_EQ(first, exportedTo);
    // The folder name is 8 lowercase hex digits under ProjectFinisher::temporaryFolder().
    EXPECT_EQ(first.getParentDirectory(), ProjectFinisher::temporaryFolder());
    EXPECT_EQ(first.getFileName().length(), 8);
    EXPECT_TRUE(first.getFileName().containsOnly("0123456789abcdef"));
    EXPECT_EQ(first.getChildFile("Filetype.txt").loadFileAsString(), "Mastertype: Individual Files");

    // A second finish replaces the folder and deletes the first one.
    project.items = state.makeChanges();
    ASSERT_TRUE(f.finishProject());
    EXPECT_NE(state.getWorkingFolder(), first);
    EXPECT_FALSE(first.exists());
    EXPECT_TRUE(state.getWorkingFolder().isDirectory());
}

TEST_F(Finishing, OneBoxNamesTheTracksWhoseConversionLostSamples)
{
    // Track 1 as it is, track 2 converted and clipped, track 3 with NaN.
    const auto source = [](int track, const char* name, double rate, bool converted, juce::int64 clipped,
                           juce::int64 nonFinite) {
        TrackSource s;
        s.track = track;
        s.fileName = name;
        s.format.sampleRate = rate;
        s.format.bits = 24;
        s.format.channels = 2;
        s.converted = converted;
        s.clippedSamples = clipped;
        s.nonFiniteSamples = nonFinite;
        return s;
    };
    // Track 1 has no losses and is left out of the box; tracks 2 and 3 are listed.
    exportSources = { source(1, "one.wav", 44100, false, 0, 0), source(2, "two.wav", 96000, true, 1234567, 0),
                      source(3, "three.wav", 48000, true, 1, 2) };
    // Queues the one acknowledgement the clipped-samples box needs.
    prompts.acknowledge();
    auto f = finisher();
    ASSERT_TRUE(f.finishProject());
    EXPECT_EQ(calls, juce::StringArray({ "check", "export", "import" }));
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].title, "Clipped Samples");
    EXPECT_EQ(prompts.shown[0].icon, Prompter::Icon::warning);
    // Counts get thousands separators, one sample is singular, and the not-a-number part appears
    // only when that count is above zero.
    EXPECT_EQ(prompts.shown[0].message,
              "The conversion to 44.1 kHz 16 bits could not keep every sample of these tracks:\r\n\r\n"
              "Track 02 (two.wav): 1,234,567 samples clipped\r\n"
              "Track 03 (three.wav): 1 sample clipped, 2 samples not a number or infinite, played as silence\r\n\r\n"
              "Clipped samples lay beyond full scale and were limited to it; the master holds them so. To keep them, "
              "lower the level of these files, load them again and finish the project again.");
    // The finished project keeps them for the PQ sheet.
    ASSERT_EQ(project.trackSources.size(), 3u);
    // The stored sources describe the format before conversion, flagged as converted.
    EXPECT_EQ(project.trackSources[1].describe(), "96 kHz, 24-bit, stereo, converted");

    // Nothing lost: no box.
    prompts.clear();
    // With every count at zero no box is shown at all.
    exportSources[1].clippedSamples = exportSources[2].clippedSamples = exportSources[2].nonFiniteSamples = 0;
    project.items = state.makeChanges();
    ASSERT_TRUE(f.finishProject());
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(Finishing, FileTypeFollowsTheMasterType)
{
    // A state of its own, so the folder it makes is removed here rather than in TearDown.
    WorkflowState copied(MasterType::audioCD);
    ASSERT_TRUE(ProjectFinisher(copied, project, *this, *this).finishProject());
    const auto folder = copied.getWorkingFolder();
    EXPECT_EQ(folder.getChildFile("Filetype.txt").loadFileAsString(), "Mastertype: Audio CD");
    folder.deleteRecursively();
}

TEST_F(Finishing, CopiesAreWrittenNotTheEditedRows)
{
    const auto edited = project.items;
    // Records what the project's rows are while the export runs.
    struct Seeing : FinishOperations
    {
        CDItem& project;
        IndexItemList seen;
        explicit Seeing(CDItem& p) : project(p) {}
        int checkDisc() override { return 1; }
        bool exportDDP(juce::File, TrackSources&) override { seen = project.items; return true; }
        bool importDDP(juce::File) override { return true; }
        void showProject() override {}
    } seeing(project);
    ASSERT_TRUE(ProjectFinisher(state, project, *this, seeing).finishProject());
    ASSERT_EQ(seeing.seen.size(), 2);
    for (int i = 0; i < 2; ++i)
    {
        // Different row objects with the same titles: the export wrote copies, not the rows the
        // user edits.
        EXPECT_NE(seeing.seen[i], edited[i]);
        EXPECT_EQ(seeing.seen[i]->title, edited[i]->title);
    }
}

TEST_F(Finishing, RefusalOrLockedChangesNothing)
{
    const auto edited = project.items;
    // A refused check: the export and import never run, no snapshot is made and no folder is set.
    checkResult = 0;
    auto f = finisher();
    EXPECT_FALSE(f.finishProject());
    EXPECT_EQ(calls, juce::StringArray({ "check" }));
    EXPECT_EQ(project.items, edited);
    EXPECT_FALSE(state.hasSnapshot());
    EXPECT_EQ(state.getWorkingFolder(), juce::File());

    calls.clear();
    // A locked state makes finishProject return true at once without calling any operation.
    state.lock();
    EXPECT_TRUE(f.finishProject());
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(Finishing, FailedWriteOrReloadLeavesTheProjectAsItWasAndNoFolder)
{
    // Pass 0 fails the export, pass 1 fails the reload; each pass starts from SetUp's project.
    for (int failing = 0; failing < 2; ++failing)
    {
        SetUp();
        calls.clear();
        exportResult = failing != 0;
        importResult = failing != 1;
        const auto edited = project.items;
        const auto pregap = project.pregapItem;
        auto f = finisher();
        EXPECT_FALSE(f.finishProject());
        EXPECT_EQ(project.items, edited) << failing;
        EXPECT_FALSE(state.hasSnapshot()) << failing;
        EXPECT_EQ(project.discTitle, "Album") << failing;
        EXPECT_EQ(project.mcn, "4006381333931") << failing;
        EXPECT_EQ(project.pregapItem, pregap) << failing;
        // The folder the export wrote into is gone after either failure.
        EXPECT_FALSE(exportedTo.exists()) << failing;
        EXPECT_EQ(state.getWorkingFolder(), juce::File()) << failing;
        EXPECT_TRUE(step1Enabled) << failing;
        // Only a failed reload has emptied what the window shows.
        EXPECT_EQ(calls.contains("show"), failing == 1) << failing;
    }
}

TEST(FinishingText, FileTypeContent)
{
    EXPECT_EQ(ProjectFinisher::fileTypeText(MasterType::audioCD), "Mastertype: Audio CD");
    EXPECT_EQ(ProjectFinisher::fileTypeText(MasterType::individualFiles), "Mastertype: Individual Files");
}

// The real main component: its reload and its display after a failed one.
TEST(FinishingInTheWindow, FailedReloadShowsTheRestoredProjectAgain)
{
    RecordingPrompter prompts;
    prompts.answer(1);
    // Acknowledges the box MainComponent's constructor shows when it has no output device.
    prompts.acknowledge();  // "Couldn't open an output device!"
    MainComponent main(nullptr);
    prompts.clear();
    for (int i = 0; i < 2; ++i)
    {
        auto r = makeIndexItem();
        r->track = i + 1;
        r->index = 1;
        r->title = "T" + juce::String(i);
        main.cdItem.items.add(r);
    }
    main.cdItem.discTitle = "Album";
    main.cdItem.mcn = "4006381333931";
    // Refreshing the table and text first makes totalBefore the label for these two rows.
    main.refreshTable();
    main.updateCDTextDisplay(false);
    const auto totalBefore = main.totalLengthLabel->getText();

    // The window's own reload and display, around a set of one file.
    struct Reload : FinishOperations
    {
        MainComponent& main;
        int check = 1;
        bool write = true;
        int restoredCalls = 0;
        explicit Reload(MainComponent& m) : main(m) {}
        int checkDisc() override { return check; }
        // With write false the short-circuit skips making the image file.
        bool exportDDP(juce::File f, TrackSources&) override { return write && f.getChildFile("IMAGE.DAT").replaceWithText("x"); }
        // The real reload of a folder holding only IMAGE.DAT fails, which is the case under test.
        bool importDDP(juce::File f) override { return main.importDDP(f); }
        void showProject() override { ++restoredCalls; main.showProject(); }
    } reload(main);
    ProjectFinisher f(main.getState(), main.cdItem, main, reload);

    // Acknowledges the error box the failed reload shows.
    prompts.acknowledge();  // the reload: "File not found: DDPID."
    EXPECT_FALSE(f.finishProject());
    // A failed reload calls showProject once to put the restored project back on screen.
    EXPECT_EQ(reload.restoredCalls, 1);
    EXPECT_EQ(main.cdItem.items.size(), 2);
    // The fields show the project's own text again, so leaving one keeps it.
    EXPECT_EQ(main.titleEditor->getText(), "Album");
    EXPECT_EQ(main.mcnEditor->getText(), "4006381333931");
    EXPECT_EQ(main.totalLengthLabel->getText(), totalBefore);
    EXPECT_TRUE(main.step1Button->isEnabled());

    // A refused finish or a failed write touches nothing shown.
    reload.check = 0;
    EXPECT_FALSE(f.finishProject());
    reload.check = 1;
    reload.write = false;
    EXPECT_FALSE(f.finishProject());
    // Still one call: neither a refused check nor a failed write redraws the window.
    EXPECT_EQ(reload.restoredCalls, 1);
}
