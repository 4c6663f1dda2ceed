/*
 * Drives the three-step workflow (load files, burn or make changes, upload) by queueing dialog
 * answers and checking the operations called, the dialogs shown and the resulting button and lock
 * state. The fixture is itself the window, the step operations, the finish operations and the
 * upload operations. Each fake logs its name into calls and returns a switchable result, while the
 * real ProjectFinisher writes the working folder and keeps the snapshot. Answers must be queued on
 * the RecordingPrompter before the step call, and the dialogs consume them in the order they
 * appear.
 */
#include <gtest/gtest.h>

#include "app/FinishOperations.h"
#include "app/ProjectFinisher.h"
#include "app/StepOperations.h"
#include "app/StepWorkflow.h"
#include "app/StoredSettings.h"
#include "app/WorkflowState.h"
#include "app/WorkflowView.h"
#include "support/RecordingPrompter.h"
#include "upload/UploadOperations.h"

namespace
{
// The step workflow on its own state and project, with a recorded window and
// every operation of the other parts faked and logged, but the real
// finisher: the finish writes a working folder, keeps the snapshot and turns
// Step 1 off as it does in the program.
struct Workflow : ::testing::Test, WorkflowView, StepOperations, FinishOperations, UploadOperations
{
    // Queued answers are taken by the dialogs in the order the dialogs open; shown keeps every
    // dialog for later checks of titles, buttons and fields.
    RecordingPrompter prompts;
    CDItem project;
    // Held through pointers so start can rebuild them for each test or loop pass; the finisher and
    // the workflow both keep references to *state and project.
    std::unique_ptr<WorkflowState> state;
    std::unique_ptr<ProjectFinisher> finisher;
    std::unique_ptr<StepWorkflow> flow;
    // Log of faked operations in call order, compared against expected lists; tests clear it
    // between phases so each check sees one step only.
    juce::StringArray calls;
    // Results returned by the fakes; a test sets one to false to take a failure branch, and
    // importResult governs all three loaders alike.
    bool verifyResult = true, importResult = true, checkResult = true;
    bool emptyResult = true, exportResult = true, activityResult = true;

    // The window as the workflow left it.
    bool stepEnabled[3] = { true, false, false };
    // Mirrors what the workflow last pushed to the window, so buttons() can check it against the
    // state.
    bool makeChanges = false, fieldsReadOnly = false;

    // Resets everything an earlier pass may have changed, so a loop can call it repeatedly within
    // one test.
    void start(MasterType type)
    {
        // Runs while the old state still names its working folder; once the state is replaced,
        // that folder could no longer be found.
        removeWorkingFolder();
        project.reset();
        state = std::make_unique<WorkflowState>(type);
        stepEnabled[0] = true;
        stepEnabled[1] = stepEnabled[2] = false;
        makeChanges = fieldsReadOnly = false;
        // The finisher has to exist before the workflow can call finishProject, which forwards to
        // it.
        finisher = std::make_unique<ProjectFinisher>(*state, project, *this, *this);
        flow = std::make_unique<StepWorkflow>(*state, project, *this, *this, *this);
    }

    void TearDown() override { removeWorkingFolder(); }

    void removeWorkingFolder()
    {
        // The null check covers a test that never called start before TearDown.
        if (state != nullptr && state->getWorkingFolder().isDirectory())
            state->getWorkingFolder().deleteRecursively();
    }

    // WorkflowView
    void enableStep(Step step, bool enabled) override { stepEnabled[(int) step] = enabled; }
    // Recorded, and then checked against the state by buttons(), which requires Make Changes to
    // show exactly while a snapshot exists.
    void showMakeChanges(bool b) override { makeChanges = b; }
    // Checked by buttons() against isLocked, so the fields must be read-only exactly while the
    // project is locked.
    void setDiscFieldsReadOnly(bool b) override { fieldsReadOnly = b; }
    void showMcnFieldWhenFilled() override {}
    void refresh() override {}

    // StepOperations
    void pausePlayback() override {}
    // Empties the rows and starts fresh state, as the program would before the first load of a
    // project.
    void newProject() override
    {
        calls.add("newProject");
        project.reset();
        state->startNewProject();
    }
    bool importAudioDisc(juce::File) override
    {
        calls.add("importAudioDisc");
        if (importResult)  // a copy handed over: it replaces the project
        {
            project.reset();
            state->startNewProject();
            project.items.add(makeRow());
        }
        return importResult;
    }
    // An opened set replaces the project, with its CD-TEXT stream when it has one.
    juce::MemoryBlock openedStream;
    // Names the row "Opened" before reading openedStream, so a later test can edit the title away
    // from the opened CD-TEXT and back to it.
    bool openDDPSet() override
    {
        calls.add("openDDPSet");
        if (importResult)
        {
            project.reset();
            state->startNewProject();
            project.items.add(makeRow());
            project.items.getFirst()->title = "Opened";
            // Hands the opened stream and rows to the state's CD-TEXT holder, which gives the
            // upload something to compare later edits against.
            state->getOpenedCDText().open(openedStream, project);
        }
        return importResult;
    }
    // No row is selected, so importTrack receives -1, as the expected log "importTrack -1" shows.
    int getSelectedRow() const override { return -1; }
    // Appends rather than replaces: a second load with verified identifiers grows the project from
    // 1 row to 2.
    bool importTrack(int row) override
    {
        calls.add("importTrack " + juce::String(row));
        if (importResult)
            project.items.add(makeRow());
        return importResult;
    }
    // Goes through the real finisher, so finishing writes the working folder, keeps the snapshot
    // and locks as it does in the program.
    bool finishProject() override
    {
        calls.add("finish");
        return finisher->finishProject();
    }
    bool exportAudioDisc() override { calls.add("burn"); return true; }
    bool preparePlaylist() override { return true; }
    void quitProgram() override { calls.add("quit"); }

    // FinishOperations: a set of one file, read back as the rows written.
    int checkDisc() override { return checkResult ? 1 : 0; }
    // Writes one file so the set folder is not empty; the result is whether that write succeeded.
    bool exportDDP(juce::File folder, TrackSources&) override { return folder.getChildFile("IMAGE.DAT").replaceWithText("x"); }
    bool importDDP(juce::File) override { return true; }
    void showProject() override {}

    // UploadOperations
    bool getFTPproperties() override
    {
        // Logs the identifiers as the workflow passed them, so tests see them after trimming and
        // upper-casing.
        calls.add("verify " + state->getCustomerID() + "/" + state->getQuotationID());
        return verifyResult;
    }
    bool startRemoteActivity() override { calls.add("activity"); return activityResult; }
    bool emptyFTPfolder(int disc) override { calls.add("empty " + juce::String(disc)); return emptyResult; }
    // Checks that the upload reads the very folder the finisher wrote, and that Filetype.txt
    // already exists before the upload starts.
    bool exportFTP(juce::File folder, int disc) override
    {
        EXPECT_EQ(folder, state->getWorkingFolder());
        EXPECT_TRUE(folder.getChildFile("Filetype.txt").existsAsFile());
        calls.add("upload " + juce::String(disc));
        return exportResult;
    }

    // A single row for track 1, index 1, with a length of 300, which is enough for the finisher
    // and the upload to have content.
    static IndexItemPtr makeRow()
    {
        auto r = makeIndexItem();
        r->track = 1;
        r->index = 1;
        r->length = CDDuration(300);
        r->fileName = "a.wav";
        return r;
    }

    // Answer values keyed by the client dialog's field names, CT and QT.
    juce::StringPairArray ids(const juce::String& ct, const juce::String& qt)
    {
        juce::StringPairArray v;
        v.set("CT", ct);
        v.set("QT", qt);
        return v;
    }

    // One slider answer. The load stores it as defaultpause at 75 per second, so 2 becomes 150 and
    // 3 becomes 225.
    juce::StringPairArray seconds(int s)
    {
        juce::StringPairArray v;
        v.set("spacing", juce::String(s));
        return v;
    }

    // Step 1 on, Step 2's text, Step 2 on, Step 3 on, locked (with the
    // fields read-only to match).
    std::tuple<bool, juce::String, bool, bool, bool> buttons() const
    {
        // Also asserts that the window agrees with the state, so every tuple comparison checks
        // both views at once.
        EXPECT_EQ(fieldsReadOnly, state->isLocked());
        EXPECT_EQ(makeChanges, state->hasSnapshot());
        return { stepEnabled[0], makeChanges ? "Make Changes" : "Burn Test CD", stepEnabled[1], stepEnabled[2],
                 state->isLocked() };
    }

    // The first-load script: identifiers padded and lower-case, OK on the supported-formats box,
    // then 2 seconds of spacing.
    void loadFiles()
    {
        prompts.answer("Ok", ids(" cust1 ", " q-9 "));
        prompts.answer("OK");
        prompts.answer("Ok", seconds(2));
        flow->step1();
    }
};
}

// A first load asks for the identifiers, verifies them, starts a new project and imports. A later
// load skips straight to the import because the pair was already accepted.
TEST_F(Workflow, FirstLoadAsksIdentifiersStoresThemTrimmedUpperCaseThenLaterLoadsSkipIt)
{
    start(MasterType::individualFiles);
    loadFiles();
    EXPECT_EQ(state->getCustomerID(), "CUST1");
    EXPECT_EQ(state->getQuotationID(), "Q-9");
    // newProject runs only after verification succeeds and before the import, so a rejected pair
    // leaves the project untouched.
    EXPECT_EQ(calls, juce::StringArray({ "verify CUST1/Q-9", "newProject", "importTrack -1" }));
    EXPECT_EQ(prompts.titles(), juce::StringArray({ "Client Information", "Important!", "Track spacing" }));
    EXPECT_EQ(prompts.shown[0].buttons, juce::StringArray({ "Ok", "Cancel" }));
    EXPECT_EQ(prompts.shown[0].fields[0].label, "Customer ID#");
    EXPECT_EQ(prompts.shown[0].fields[1].label, "Quotation/Sales ID#");
    EXPECT_TRUE(prompts.shown[1].message.startsWith("The Plindor supports WAV, AIFF, FLAC files at sample rates from 8 kHz to 384 kHz"));
    EXPECT_EQ(StoredSettings::getInstance()->getProps()->getValue("defaultpause"), "150");
    // After a load, Steps 2 and 3 turn on and the project stays unlocked.
    EXPECT_EQ(buttons(), std::make_tuple(true, juce::String("Burn Test CD"), true, true, false));

    calls.clear();
    prompts.clear();
    prompts.answer("OK");
    prompts.answer("Ok", seconds(3));
    flow->step1();
    EXPECT_EQ(calls, juce::StringArray({ "importTrack -1" }));
    EXPECT_EQ(prompts.titles(), juce::StringArray({ "Important!", "Track spacing" }));
    // 3 seconds × 75 = 225, which overwrites the 150 stored by the first load.
    EXPECT_EQ(StoredSettings::getInstance()->getProps()->getValue("defaultpause"), "225");
    // No newProject on the second load, so the new row is added to the first.
    EXPECT_EQ(project.items.size(), 2);
}

// An empty field brings an error box and asks again without calling the service. A rejected pair
// asks again, and Cancel ends the step with Steps 2 and 3 still off.
TEST_F(Workflow, EmptyOrRejectedIdentifiersAskAgainAndCancelLeavesNothingVerified)
{
    start(MasterType::individualFiles);
    verifyResult = false;
    prompts.answer("Ok", ids("", "Q"));
    prompts.answer("OK");                 // "Please enter a value in both fields."
    prompts.answer("Ok", ids("C", "Q"));  // rejected by the service
    prompts.answer("Cancel");
    flow->step1();
    EXPECT_EQ(prompts.titles(), juce::StringArray({ "Client Information", "Error!", "Client Information", "Client Information" }));
    EXPECT_EQ(prompts.shown[1].message, "Please enter a value in both fields.");
    // Only one verify call: the pair with an empty customer field never reaches the service.
    EXPECT_EQ(calls, juce::StringArray({ "verify C/Q" }));
    EXPECT_FALSE(state->identifiersVerified());
    EXPECT_EQ(buttons(), std::make_tuple(true, juce::String("Burn Test CD"), false, false, false));

    // The unverified pair is offered again, not trusted.
    calls.clear();
    prompts.clear();
    prompts.answer("Cancel");
    flow->step1();
    EXPECT_EQ(prompts.titles(), juce::StringArray({ "Client Information" }));
    // The rejected pair refills the dialog instead of being dropped.
    EXPECT_EQ(prompts.shown[0].fields[0].initial, "C");
}

// "Copy CD" asks for the identifiers every time; the project is replaced by
// the copy only, so a copy dialog left without one leaves the rows, the
// disc fields and the step buttons as they were.
TEST_F(Workflow, AudioCDAsksEveryTimeAndKeepsTheProjectUntilACopyArrives)
{
    // A whole-disc copy verifies the pair and then imports, each time Step 1 runs.
    start(MasterType::audioCD);
    prompts.answer("Ok", ids("c", "q"));
    flow->step1();
    EXPECT_EQ(calls, juce::StringArray({ "verify C/Q", "importAudioDisc" }));
    EXPECT_EQ(project.items.size(), 1);
    EXPECT_EQ(buttons(), std::make_tuple(true, juce::String("Burn Test CD"), true, true, false));
    project.discTitle = "Kept";
    const auto rows = project.items;

    calls.clear();
    // The copy dialog now returns without a copy; the fake then leaves the project alone.
    importResult = false;
    prompts.answer("Ok", ids("c", "q"));
    flow->step1();
    EXPECT_EQ(calls, juce::StringArray({ "verify C/Q", "importAudioDisc" }));
    EXPECT_EQ(project.items, rows);
    EXPECT_EQ(project.discTitle, "Kept");
    EXPECT_EQ(buttons(), std::make_tuple(true, juce::String("Burn Test CD"), true, true, false));
    EXPECT_EQ(prompts.titles(), juce::StringArray({ "Client Information", "Client Information" }));
    EXPECT_EQ(prompts.shown[1].fields[0].initial, "C");
    // The pair still counts as verified from the first pass, even though the dialog was shown
    // again.
    EXPECT_TRUE(state->identifiersVerified());
}

TEST_F(Workflow, BurnMakeChangesAndUploadAfterBurnReusesTheSet)
{
    start(MasterType::individualFiles);
    loadFiles();
    auto edited = project.items;
    calls.clear();

    // With no snapshot, Step 2 means Burn Test CD: it finishes, burns, locks and turns Step 1 off.
    flow->step2();
    EXPECT_EQ(calls, juce::StringArray({ "finish", "burn" }));
    EXPECT_EQ(buttons(), std::make_tuple(false, juce::String("Make Changes"), true, true, true));
    EXPECT_TRUE(fieldsReadOnly);
    const auto burnt = state->getWorkingFolder();
    EXPECT_TRUE(burnt.isDirectory());

    calls.clear();
    prompts.answer(0);  // "Please read before uploading!" Ok
    flow->step3();
    // Upload order: finish (which reuses the burnt set), empty the remote folder, upload, then
    // start the remote activity; disc 0 when multi-disc is off.
    EXPECT_EQ(calls, juce::StringArray({ "finish", "empty 0", "upload 0", "activity" }));
    EXPECT_EQ(prompts.shown.back().title, "Please read before uploading!");
    EXPECT_EQ(state->getWorkingFolder(), burnt);  // the same set, not written again
    EXPECT_TRUE(state->isUploaded());
    // After an upload Step 3 turns off, but the project stays locked until Make Changes.
    EXPECT_EQ(buttons(), std::make_tuple(false, juce::String("Make Changes"), true, false, true));

    // With a snapshot present, Step 2 restores the rows saved at finish and clears both the
    // snapshot and the uploaded flag.
    flow->step2();  // Make Changes
    EXPECT_EQ(project.items, edited);
    EXPECT_FALSE(state->hasSnapshot());
    EXPECT_FALSE(state->isUploaded());
    EXPECT_FALSE(fieldsReadOnly);
    EXPECT_EQ(buttons(), std::make_tuple(true, juce::String("Burn Test CD"), true, true, false));
}

TEST_F(Workflow, FailedUploadStepsKeepTheProjectLocked)
{
    // Pass 0 fails the emptying, pass 1 the upload and pass 2 the activity; start resets the
    // state, but every pass sets all three results.
    for (int failing = 0; failing < 3; ++failing)
    {
        start(MasterType::individualFiles);
        loadFiles();
        emptyResult = failing != 0;
        exportResult = failing != 1;
        activityResult = failing != 2;
        prompts.answer(0);
        flow->step3();
        EXPECT_FALSE(state->isUploaded()) << failing;
        // Any failing stage leaves the project finished and locked, with Step 3 off and nothing
        // marked uploaded.
        EXPECT_EQ(buttons(), std::make_tuple(false, juce::String("Make Changes"), true, false, true)) << failing;
    }
}

TEST_F(Workflow, CancelledConfirmationOrRefusedFinishChangesNothing)
{
    start(MasterType::individualFiles);
    loadFiles();
    const auto edited = project.items;
    calls.clear();
    // Cancelling the confirmation box returns before the finish is called.
    prompts.answer(1);  // Cancel
    flow->step3();
    EXPECT_TRUE(calls.isEmpty());
    checkResult = false;
    prompts.answer(0);
    flow->step3();
    // A refused check reaches the finisher but writes no folder and keeps no snapshot, so the
    // buttons stay as they were after the load.
    EXPECT_EQ(calls, juce::StringArray({ "finish" }));
    EXPECT_EQ(project.items, edited);
    EXPECT_EQ(state->getWorkingFolder(), juce::File());
    EXPECT_EQ(buttons(), std::make_tuple(true, juce::String("Burn Test CD"), true, true, false));
}

TEST_F(Workflow, MultiDiscContinuation)
{
    start(MasterType::individualFiles);
    state->setMultiDisc(true);
    loadFiles();
    calls.clear();

    juce::StringPairArray disc;
    disc.set("disc", "1");
    // Queued in order: Ok on the confirmation, disc 1 on the number slider, and then continuing
    // with a cleared project.
    prompts.answer(0);
    prompts.answer("Ok", disc);
    prompts.answer("Yes - Clear current content");
    flow->step3();
    // newProject comes after the activity and clears the rows for the next disc.
    EXPECT_EQ(calls, juce::StringArray({ "finish", "empty 1", "upload 1", "activity", "newProject" }));
    const auto& question = prompts.shown[prompts.shown.size() - 2];
    EXPECT_EQ(question.title, "Multi-disc");
    EXPECT_EQ(question.message, "Set the current disc number");
    EXPECT_EQ(question.fields[0].minimum, 1);
    EXPECT_EQ(question.fields[0].maximum, 100);
    EXPECT_EQ(prompts.shown.back().title, "Multi-Disc");
    EXPECT_EQ(prompts.shown.back().message, "Continue multi-disc upload?");
    // The disc number moves from the chosen 1 to 2 for the next disc.
    EXPECT_EQ(state->getDiscNumber(), 2);
    // Back to a fresh, unlocked project with only Step 1 on.
    EXPECT_EQ(buttons(), std::make_tuple(true, juce::String("Burn Test CD"), false, false, false));
    EXPECT_TRUE(project.items.isEmpty());

    // Disc 2: the dialog never offers a lower number; "No - Exit Software" quits.
    prompts.clear();
    calls.clear();
    // On the second disc the pair is not asked again: only the formats box and spacing appear
    // before the import.
    prompts.answer("OK");
    prompts.answer("Ok", seconds(2));
    flow->step1();
    prompts.answer(0);
    disc.set("disc", "2");
    prompts.answer("Ok", disc);
    prompts.answer("No - Exit Software");
    flow->step3();
    // The slider minimum follows the current disc number, so 2 here.
    EXPECT_EQ(prompts.shown[prompts.shown.size() - 2].fields[0].minimum, 2);
    EXPECT_TRUE(calls.contains("upload 2"));
    EXPECT_EQ(calls[calls.size() - 1], "quit");

    // "Cancel - Go back and make changes" gives the rows back.
    start(MasterType::individualFiles);
    state->setMultiDisc(true);
    loadFiles();
    auto edited = project.items;
    prompts.answer(0);
    // disc still holds "2" from the previous part.
    prompts.answer("Ok", disc);
    prompts.answer("Cancel - Go back and make changes");
    flow->step3();
    EXPECT_EQ(project.items, edited);
    EXPECT_FALSE(state->isUploaded());
    // Going back restores the rows and keeps the chosen number, 2, for the next attempt.
    EXPECT_EQ(state->getDiscNumber(), 2);
    EXPECT_EQ(buttons(), std::make_tuple(true, juce::String("Burn Test CD"), true, true, false));

    // Cancelling the disc number leaves the project locked with Step 3 off.
    start(MasterType::individualFiles);
    state->setMultiDisc(true);
    loadFiles();
    calls.clear();
    prompts.answer(0);
    prompts.answer("Cancel");
    flow->step3();
    // Cancelling the number stops after the finish, so nothing is emptied or uploaded.
    EXPECT_EQ(calls, juce::StringArray({ "finish" }));
    EXPECT_EQ(buttons(), std::make_tuple(false, juce::String("Make Changes"), true, false, true));
}

TEST_F(Workflow, MakeChangesAfterDiscOneGoesBackToSingleNumbering)
{
    // Choosing disc 1 and then making changes resets the number to 0 (single numbering), while a
    // chosen 3 stays at 3.
    for (auto [chosen, afterChanges] : { std::pair { 1, 0 }, { 3, 3 } })
    {
        start(MasterType::individualFiles);
        state->setMultiDisc(true);
        loadFiles();
        juce::StringPairArray disc;
        disc.set("disc", juce::String(chosen));
        prompts.answer(0);
        prompts.answer("Ok", disc);
        verifyResult = true;
        emptyResult = false;  // the upload stops; the set stays finished
        flow->step3();
        ASSERT_EQ(state->getDiscNumber(), chosen);
        flow->step2();  // Make Changes
        // The emptying failed, so the set stayed finished and Make Changes is what decides the
        // number.
        EXPECT_EQ(state->getDiscNumber(), afterChanges) << chosen;
        emptyResult = true;
    }
}

// Every box of a multi-disc delivery, as the user sees it: title, icon,
// message, buttons in order, the keys bound to them and the fields.
TEST_F(Workflow, DialogTextsButtonsAndKeys)
{
    using Icon = Prompter::Icon;
    start(MasterType::individualFiles);
    state->setMultiDisc(true);
    // The empty pair and the OK on its error box are queued ahead of loadFiles's answers, so the
    // error path appears among the recorded boxes.
    prompts.answer("Ok", ids("", ""));
    prompts.answer("OK");
    loadFiles();
    juce::StringPairArray disc;
    disc.set("disc", "1");
    // Chooses Ok on the confirmation box by its label, not by index.
    prompts.answer("Ok");
    prompts.answer("Ok", disc);
    prompts.answer("Cancel - Go back and make changes");
    flow->step3();

    struct Expected
    {
        const char* title;
        Icon icon;
        juce::String message;
        juce::StringArray buttons;
        // Indexes into buttons for the Return and Escape keys; -1 means that key is bound to no
        // button.
        int returnKey, escapeKey;
    } expected[] = {
        { "Client Information", Icon::question, "", { "Ok", "Cancel" }, 0, 1 },
        { "Error!", Icon::warning, "Please enter a value in both fields.", { "OK" }, 0, 0 },
        { "Client Information", Icon::question, "", { "Ok", "Cancel" }, 0, 1 },
        { "Important!", Icon::info,
          "The Plindor supports WAV, AIFF, FLAC files at sample rates from 8 kHz to 384 kHz, with integer or 32-bit "
          "floating-point samples. Files that are not 44.1 kHz integer audio are converted to 44.1 kHz 16 bits for "
          "the CD once you agree.  If you are unable to find your files "
          "in the \"Open File\" window, then they are not supported by the Plindor.\r\n\r\nIf you need to upload other "
          "file types, you cannot use this Plindor. Please go back to the \"Upload Method\" page in the Mirolde and "
          "select Trevasket.",
          { "OK" }, 0, 0 },
        { "Track spacing", Icon::question,
          "Set the spacing (in seconds) to add between each of your tracks.\r\n\r\nIf you have already added custom "
          "spacing (silence) to the ends of your files, please choose 0 below.",
          { "Ok", "Cancel" }, -1, -1 },
        { "Please read before uploading!", Icon::warning,
          "It is recommended that a Test CD be burnt and thoroughly proofed before proceeding with the upload.\r\n\r\n"
          "I have thoroughly proofed the audio quality, CD-Text (Song Title, Performer, Album Title), and ISRC Code "
          "information and understand that my final CDs will match the uploaded files exactly.",
          { "Ok", "Cancel" }, 0, 1 },
        { "Multi-disc", Icon::question, "Set the current disc number", { "Ok", "Cancel" }, -1, -1 },
        { "Multi-Disc", Icon::question, "Continue multi-disc upload?",
          { "Yes - Clear current content", "No - Exit Software", "Cancel - Go back and make changes" }, -1, 2 },
    };
    // On a count mismatch, the message lists every recorded title, joined by bars.
    ASSERT_EQ(prompts.shown.size(), std::size(expected)) << prompts.titles().joinIntoString("|");
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        const auto& s = prompts.shown[i];
        const auto& e = expected[i];
        SCOPED_TRACE(e.title);
        EXPECT_EQ(s.title, e.title);
        EXPECT_EQ(s.icon, e.icon);
        EXPECT_EQ(s.message, e.message);
        EXPECT_EQ(s.buttons, e.buttons);
        EXPECT_EQ(s.returnKeyButton, e.returnKey);
        EXPECT_EQ(s.escapeKeyButton, e.escapeKey);
    }

    const auto& client = prompts.shown[0];
    EXPECT_EQ(client.note, "You can find your Customer ID# and Quotation/Sales ID# on the webpage where you "
                           "downloaded this application.");
    ASSERT_EQ(client.fields.size(), 2);
    EXPECT_EQ(client.fields[0].name, "CT");
    EXPECT_EQ(client.fields[1].name, "QT");
    for (const auto& field : client.fields)
    {
        EXPECT_EQ(field.kind, Prompter::Field::Kind::text);
        EXPECT_FALSE(field.password);
    }

    // The two sliders: 0 to 4 seconds from "defaultpause" / 75; the disc number up to 100.
    const auto& spacing = prompts.shown[4].fields;
    ASSERT_EQ(spacing.size(), 1);
    EXPECT_EQ(spacing[0].kind, Prompter::Field::Kind::slider);
    // Checked as one tuple, so a mismatch shows all three slider bounds together.
    EXPECT_EQ(std::make_tuple(spacing[0].minimum, spacing[0].maximum, spacing[0].step), std::make_tuple(0.0, 4.0, 1.0));
    // Stored defaultpause 150 / 75 gives an initial 2 seconds.
    EXPECT_EQ(spacing[0].initial.getIntValue(), 2);
    const auto& number = prompts.shown[6].fields;
    ASSERT_EQ(number.size(), 1);
    EXPECT_EQ(number[0].kind, Prompter::Field::Kind::slider);
    EXPECT_EQ(std::make_tuple(number[0].minimum, number[0].maximum, number[0].step), std::make_tuple(1.0, 100.0, 1.0));
    // The slider starts at the current disc number, 1 on the first disc.
    EXPECT_EQ(number[0].initial.getIntValue(), 1);
}

// "Open DDP" asks for the identifiers until the service accepted them, as
// loading files does, but the project is replaced only by a set read in
// full: a failed open leaves rows, fields and buttons as they were. The set
// is delivered as a whole disc: "Mastertype: Audio CD".
TEST_F(Workflow, DDPImageSetOpensOnlyWhatWasReadAndDeliversAsAudioCD)
{
    start(MasterType::ddpImageSet);
    // Counts as a whole disc, which is why delivery is labelled Audio CD below.
    EXPECT_TRUE(isWholeDisc(MasterType::ddpImageSet));
    prompts.answer("Ok", ids("c", "q"));
    flow->step1();
    EXPECT_EQ(calls, juce::StringArray({ "verify C/Q", "openDDPSet" }));
    EXPECT_EQ(buttons(), std::make_tuple(true, juce::String("Burn Test CD"), true, true, false));
    const auto rows = project.items;

    calls.clear();
    importResult = false;
    flow->step1();  // identifiers accepted before: not asked again
    // A failed open makes one call and leaves the earlier rows and buttons as they were.
    EXPECT_EQ(calls, juce::StringArray({ "openDDPSet" }));
    EXPECT_EQ(project.items, rows);
    EXPECT_EQ(buttons(), std::make_tuple(true, juce::String("Burn Test CD"), true, true, false));

    calls.clear();
    prompts.answer(0);  // "Please read before uploading!"
    flow->step3();
    EXPECT_EQ(calls, juce::StringArray({ "finish", "empty 0", "upload 0", "activity" }));
    // The finisher writes the whole-disc label for a DDP set, not a DDP-specific one.
    EXPECT_EQ(state->getWorkingFolder().getChildFile("Filetype.txt").loadFileAsString(), "Mastertype: Audio CD");
    EXPECT_EQ(ProjectFinisher::fileTypeText(MasterType::audioCD), "Mastertype: Audio CD");
    EXPECT_EQ(ProjectFinisher::fileTypeText(MasterType::individualFiles), "Mastertype: Individual Files");
}

// Before an upload whose CD-TEXT was edited away from the opened set's, a
// box says which blocks of the set the program's own CD-TEXT drops; Cancel
// uploads nothing. Texts edited back as they were drop nothing and ask nothing.
TEST_F(Workflow, EditedCDTextOfAnOpenedSetIsNamedBeforeTheUpload)
{
    start(MasterType::ddpImageSet);
    // The opened set carries this stream as its CD-TEXT, which later edits are compared with.
    openedStream = juce::MemoryBlock("not a pack stream", 17);
    prompts.answer("Ok", ids("c", "q"));
    flow->step1();
    // Moves the row's title away from the "Opened" text recorded when the set was read.
    project.items.getFirst()->title = "Edited";

    calls.clear();
    prompts.clear();
    prompts.answer(0);         // "Please read before uploading!"
    prompts.answer("Cancel");  // the dropped CD-TEXT
    flow->step3();
    // Cancel on the CD-TEXT box stops after the finish, before the remote folder is emptied.
    EXPECT_EQ(calls, juce::StringArray({ "finish" }));
    EXPECT_EQ(prompts.titles(), juce::StringArray({ "Please read before uploading!", "CD-TEXT" }));
    EXPECT_TRUE(prompts.shown[1].message.contains("not delivered")) << prompts.shown[1].message;
    EXPECT_FALSE(state->isUploaded());

    flow->step2();  // Make Changes: the edited rows come back
    // With the title restored, the CD-TEXT matches the opened set again, so no CD-TEXT box appears
    // and the upload runs through.
    project.items.getFirst()->title = "Opened";
    calls.clear();
    prompts.clear();
    prompts.answer(0);
    flow->step3();
    EXPECT_EQ(calls, juce::StringArray({ "finish", "empty 0", "upload 0", "activity" }));
    EXPECT_EQ(prompts.titles(), juce::StringArray({ "Please read before uploading!" }));
}
