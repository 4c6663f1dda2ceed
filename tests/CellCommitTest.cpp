/*
 * Checks CellCommit, the step that turns a table cell's edited text into a change of the CD model.
 * Its pure helpers are tested directly: the ISRC series, the step a setting selects, and
 * normalisation. Other tests go through MainComponentFixture. There, a recording prompter's queued
 * answers decide each question box, and the undo manager shows how many steps a commit made.
 * Answers must be queued before commit, because the question is asked inside it. prompter.clear()
 * resets what was shown after the import's own boxes. The last test checks TableEditor's static
 * rules for row ranges, spacing and the context menu on a hand-built model.
 */
#include "editor/CellCommit.h"
#include "editor/CustomGridModel.h"
#include "editor/TableEditor.h"
#include "support/MainComponentFixture.h"

namespace
{
using C = CustomGridModel;
using CellCommitTest = MainComponentFixture;

// One code per getItem position, in table order. Position 0 is the pregap row.
juce::StringArray isrcs(const CDItem& cd)
{
    juce::StringArray codes;
    for (int p = 0; p < cd.getItemSize(); ++p)
        codes.add(cd.getItem(p)->isrc);
    return codes;
}
}

TEST(CellCommit, IsrcSeries)
{
    // isrcSeries gives the first row the first code. Every row that starts a new track gets the
    // previous code plus step. Rows repeating the previous row's track get "".
    struct Case { juce::String first; juce::Array<int> tracks; int step; juce::StringArray codes; };
    const Case cases[] = {
        { "USABC1200001", { 1, 1, 2, 2, 3 }, 1, { "USABC1200001", "", "USABC1200002", "", "USABC1200003" } },
        { "USABC1200001", { 1, 2, 3 }, 100, { "USABC1200001", "USABC1200101", "USABC1200201" } },
        { "USABC1200001", { 1, 2, 3 }, 10, { "USABC1200001", "USABC1200011", "USABC1200021" } },
        { "USABC1299950", { 1, 2, 3 }, 100, { "USABC1299950", "USABC1200000", "USABC1200100" } },
        { "USABC1299999", { 1, 2 }, 1, { "USABC1299999", "USABC1200000" } },
        { "", { 1, 1, 2, 3 }, 1, { "", "", "", "" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CellCommit::isrcSeries(c.first, c.tracks, c.step), c.codes) << c.first << " step " << c.step;

    // Settings 3, 2 and 1 select steps 100, 10 and 1. Both 0 and the out-of-range 7 fall back to
    // 1.
    for (auto [setting, step] : { std::pair { 3, 100 }, { 2, 10 }, { 1, 1 }, { 0, 1 }, { 7, 1 } })
        EXPECT_EQ(CellCommit::isrcStep(setting), step) << setting;
    // Hyphens are removed and letters are upper-cased, leaving the twelve-character form.
    EXPECT_EQ(CellCommit::normaliseISRC("us-abc-12-00001"), "USABC1200001");
}

TEST_F(CellCommitTest, IncrementingIsrcForAllTracksIsOneUndoStep)
{
    ASSERT_TRUE(import({ tone("a.wav"), tone("b.wav"), tone("c.wav") }));
    prompter.clear();
    const IndexItemList rows = cd().items;
    CellCommit commit(cd(), main->getUndoManager(), main.get());

    // Setting "1" selects step 1 (00002, 00003) and setting "3" selects step 100 (00101, 00201),
    // as isrcStep shows.
    for (auto [setting, second, third] : { std::tuple { "1", "USABC1200002", "USABC1200003" },
                                          std::tuple { "3", "USABC1200101", "USABC1200201" } })
    {
        setSetting("incISRC", setting);
        prompter.clear();
        prompter.answer("Yes");
        // Only row 0 triggers the question. The lowercase, hyphenated text is normalised before it
        // is stored.
        ASSERT_TRUE(commit.commit(0, C::isrcColumn, "us-abc-12-00001"));
        EXPECT_EQ(prompter.messages(), juce::StringArray({ "Apply incrementing ISRC for all tracks?" }));
        EXPECT_EQ(prompter.shown[0].icon, Prompter::Icon::question);
        // Rows: pregap, a, pause, b, pause, c; a track's first row carries its code.
        EXPECT_EQ(isrcs(cd()), juce::StringArray({ "USABC1200001", "", second, "", third, "" }));
        EXPECT_EQ(main->getUndoManager().getUndoDescription(), "Change ISRC code(s)");

        // A single undo clears every code, so the whole series was one undo step.
        ASSERT_TRUE(main->getUndoManager().undo());
        EXPECT_EQ(isrcs(cd()), juce::StringArray({ "", "", "", "", "", "" }));
        // The row list also matches the snapshot taken before the first commit.
        EXPECT_EQ(cd().items, rows);
    }
    // The rest of the test uses step 1 again.
    setSetting("incISRC", "1");

    // Clearing row 0 offers to delete every code.
    cd().pregapItem->isrc = "USABC1200001";
    cd().items[1]->isrc = "USABC1200002";
    prompter.clear();
    prompter.answer("Yes");
    ASSERT_TRUE(commit.commit(0, C::isrcColumn, ""));
    EXPECT_EQ(prompter.messages(), juce::StringArray({ "Delete ISRC codes for all tracks?" }));
    EXPECT_EQ(isrcs(cd()), juce::StringArray({ "", "", "", "", "", "" }));

    // "No" keeps the cell's own change only.
    prompter.clear();
    prompter.answer("No");
    // After "No", only row 0 gets the code and the other rows stay empty.
    ASSERT_TRUE(commit.commit(0, C::isrcColumn, "USABC1200009"));
    EXPECT_EQ(isrcs(cd()), juce::StringArray({ "USABC1200009", "", "", "", "", "" }));

    // Any other row asks nothing.
    prompter.clear();
    // Row 2 is a pause row. A commit there asks nothing and changes only that row.
    ASSERT_TRUE(commit.commit(2, C::isrcColumn, "GBXYZ2400001"));
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(cd().getItem(2)->isrc, "GBXYZ2400001");
}

TEST_F(CellCommitTest, OneTrackProjectAsksNothing)
{
    // With one imported file there is no second track for a series question.
    ASSERT_TRUE(import({ tone("a.wav") }));
    prompter.clear();
    CellCommit commit(cd(), main->getUndoManager(), main.get());
    ASSERT_TRUE(commit.commit(0, C::isrcColumn, "USABC1200001"));
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(cd().pregapItem->isrc, "USABC1200001");
    ASSERT_TRUE(commit.commit(1, C::performerColumn, "Solo"));  // no row follows: no performer question
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(CellCommitTest, RefusedTexts)
{
    ASSERT_TRUE(import({ tone("a.wav"), tone("b.wav") }));
    prompter.clear();
    CellCommit commit(cd(), main->getUndoManager(), main.get());
    // The message must start with the ISRC format hint.
    const juce::String isrcMessage = CellCommit::invalidISRCMessage;
    EXPECT_TRUE(isrcMessage.startsWith("Invalid ISRC format, use CCXXXYYNNNNN,"));

    struct Case { int row, column; juce::String text; juce::String message; };
    // The ISRC cases are too short by one digit, a digit in the country letters, and a letter in
    // the serial number.
    const Case cases[] = {
        { 3, C::isrcColumn, "USABC120001", isrcMessage },
        { 3, C::isrcColumn, "U1ABC1200001", isrcMessage },
        { 3, C::isrcColumn, "USABC12A0001", isrcMessage },
        { 1, C::titleColumn, juce::String::repeatedString("a", 161), "Expression too long, 160 characters allowed." },
        { 1, C::titleColumn, juce::String::repeatedString("a", 160) + juce::String::charToString(0x2019),
          "Expression too long, 160 characters allowed." },  // length first
        { 1, C::titleColumn, juce::CharPointer_UTF8("Don\xe2\x80\x99t"), "Only ISO 8859-1 characters accepted." },
        { 3, C::performerColumn, juce::String::charToString(0x80), "Only ISO 8859-1 characters accepted." },
    };
    // Each refused text shows exactly one box: title "Error!", a warning icon and a single "OK"
    // button. commit returns false.
    for (const auto& c : cases)
    {
        prompter.clear();
        prompter.acknowledge();
        EXPECT_FALSE(commit.commit(c.row, c.column, c.text)) << c.text;
        ASSERT_EQ(prompter.shown.size(), 1u) << c.text;
        EXPECT_EQ(prompter.shown[0].title, "Error!");
        EXPECT_EQ(prompter.shown[0].icon, Prompter::Icon::warning);
        EXPECT_EQ(prompter.shown[0].buttons, juce::StringArray({ "OK" }));
        EXPECT_EQ(prompter.shown[0].message, c.message) << c.text;
    }
    // The refused commits leave no undo step: either nothing can be undone, or the last step is
    // still the import.
    EXPECT_FALSE(main->getUndoManager().canUndo() && main->getUndoManager().getUndoDescription() != "Add file(s)");

    // Accepted: exactly 160 characters, and U+00E9.
    prompter.clear();
    // The 160-character limit is inclusive.
    EXPECT_TRUE(commit.commit(1, C::titleColumn, juce::String::repeatedString("a", 160)));
    EXPECT_EQ(main->getUndoManager().getUndoDescription(), "Change CD text title data");
    // U+00E9 is accepted and stored unchanged, unlike U+0080 and U+2019 above.
    EXPECT_TRUE(commit.commit(3, C::titleColumn, juce::CharPointer_UTF8("Caf\xc3\xa9")));
    EXPECT_EQ(cd().getItem(3)->title, juce::String(juce::CharPointer_UTF8("Caf\xc3\xa9")));
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(CellCommitTest, PerformerForAllTracksFollowsIntoDiscPerformer)
{
    ASSERT_TRUE(import({ tone("a.wav"), tone("b.wav"), tone("c.wav") }));
    prompter.clear();
    const IndexItemList rows = cd().items;
    CellCommit commit(cd(), main->getUndoManager(), main.get());

    prompter.answer("Yes");
    // Grid row 1 is the first track's index-1 row, so the question about all tracks appears.
    ASSERT_TRUE(commit.commit(1, C::performerColumn, "The Band"));
    EXPECT_EQ(prompter.messages(), juce::StringArray({ "Apply this performer name for all tracks?" }));
    // Only index-1 rows get the name; pregap and pause rows stay empty.
    for (const auto& r : cd().items)
        EXPECT_EQ(r->performer, r->index == 1 ? "The Band" : "");
    EXPECT_EQ(cd().discPerformer, "The Band");
    // The disc performer field in the main component shows the new value too.
    EXPECT_EQ(main->performerEditor->getText(), "The Band");
    EXPECT_EQ(main->getUndoManager().getUndoDescription(), "Change CD text performer data");

    // One undo restores every row's performer and the disc performer together.
    ASSERT_TRUE(main->getUndoManager().undo());
    EXPECT_EQ(cd().items, rows);
    for (const auto& r : cd().items)
        EXPECT_EQ(r->performer, "");
    EXPECT_EQ(cd().discPerformer, "");

    // Emptying asks to delete them all, disc performer included.
    ASSERT_TRUE(main->getUndoManager().redo());
    prompter.clear();
    prompter.answer("Yes");
    ASSERT_TRUE(commit.commit(1, C::performerColumn, ""));
    EXPECT_EQ(prompter.messages(), juce::StringArray({ "Delete performers for all tracks?" }));
    EXPECT_EQ(cd().discPerformer, "");
    for (const auto& r : cd().items)
        EXPECT_EQ(r->performer, "");
}

TEST_F(CellCommitTest, CellEditorCommitsOnFocusLoss)
{
    ASSERT_TRUE(import({ tone("a.wav"), tone("b.wav") }));
    prompter.clear();
    auto& model = *main->gridModel;
    // Passing nullptr makes the model create a new cell component, which cell owns.
    std::unique_ptr<juce::Component> cell(model.refreshComponentForCell(1, C::titleColumn, false, nullptr));
    auto& editor = dynamic_cast<TableEditor&>(*cell);
    ASSERT_FALSE(editor.isReadOnly());
    // The action count is recorded before focus moves, to show that an unchanged edit adds no
    // action.
    const int steps = main->getUndoManager().getNumActionsInCurrentTransaction();

    editor.focusGained(juce::Component::focusChangedDirectly);
    editor.focusLost(juce::Component::focusChangedDirectly);  // unchanged: no undo step
    EXPECT_EQ(main->getUndoManager().getUndoDescription(), "Add file(s)");
    EXPECT_EQ(main->getUndoManager().getNumActionsInCurrentTransaction(), steps);

    editor.focusGained(juce::Component::focusChangedDirectly);
    editor.setText("Intro", false);
    editor.focusLost(juce::Component::focusChangedDirectly);
    // Grid row 1 is cd().items[0], because grid row 0 is the pregap.
    EXPECT_EQ(cd().items[0]->title, "Intro");
    EXPECT_EQ(main->getUndoManager().getUndoDescription(), "Change CD text title data");

    // A refused text: the box, and the stored text comes back at the refresh
    // (in an ISRC cell that may be edited: a read-only one never commits).
    int isrcRow = -1;
    // Passing cell.get() back reconfigures the same component for each row. editor therefore
    // always refers to it, until a writable ISRC cell is found.
    for (int r = 0; r < model.getNumRows() && isrcRow < 0; ++r)
    {
        model.refreshComponentForCell(r, C::isrcColumn, false, cell.get());
        if (! editor.isReadOnly())
            isrcRow = r;
    }
    ASSERT_GE(isrcRow, 0);
    editor.focusGained(juce::Component::focusChangedDirectly);
    editor.setText("nonsense", false);
    // The acknowledgement is queued first, because the error box appears during focusLost.
    prompter.acknowledge();
    editor.focusLost(juce::Component::focusChangedDirectly);
    EXPECT_EQ(prompter.titles(), juce::StringArray({ "Error!" }));
    // The refused "nonsense" leaves the stored code empty.
    EXPECT_EQ(cd().pregapItem->isrc, "");
}

TEST(TableEditorRules, ClickSelectionAndMenu)
{
    RecordingPrompter prompter;
    prompter.answer(1);
    prompter.acknowledge();  // "Couldn't open an output device!"
    MainComponent main(nullptr);
    auto& cd = main.cdItem;
    auto add = [&](int track, int index) {
        auto r = makeIndexItem();
        r->track = track;
        r->index = index;
        r->length = 1000;
        cd.items.add(r);
    };
    // Grid rows: 0 pregap, 1 (1,1), 2 (1,2), 3 (2,0), 4 (2,1), 5 (3,1), then data rows 6 and 7.
    add(1, 1); add(1, 2); add(2, 0); add(2, 1); add(3, 1);
    auto d = makeIndexItem();
    d->track = 4;
    d->index = 1;
    cd.dataItems.add(d);
    cd.dataItems.add(copyIndexItem(*d));

    auto rangeOf = [](const juce::SparseSet<int>& s) { return s.getTotalRange(); };
    // Ranges are half-open. Rows 0 to 2 hold the pregap and both track 1 rows, so both row 0 and
    // row 2 give (0, 3).
    EXPECT_EQ(rangeOf(TableEditor::rowsOfTrack(cd, 0)), juce::Range<int>(0, 3));   // pregap with track 1
    EXPECT_EQ(rangeOf(TableEditor::rowsOfTrack(cd, 2)), juce::Range<int>(0, 3));
    EXPECT_EQ(rangeOf(TableEditor::rowsOfTrack(cd, 4)), juce::Range<int>(3, 5));
    EXPECT_EQ(rangeOf(TableEditor::rowsOfTrack(cd, 5)), juce::Range<int>(5, 6));
    EXPECT_EQ(rangeOf(TableEditor::rowsOfTrack(cd, 7)), juce::Range<int>(6, 8));  // every data row

    // "Add Track Spacing": only on the index-1 row that starts its track.
    const bool spacing[] = { false, false, false, false, false, true, false, false };
    for (int row = 0; row < 8; ++row)
        EXPECT_EQ(TableEditor::canAddSpacing(cd, row), spacing[row]) << row;
    EXPECT_FALSE(TableEditor::canAddSpacing(cd, -1));

    // Of these four combinations, only false together with individualFiles offers the menu.
    EXPECT_TRUE(TableEditor::menuOffered(false, MasterType::individualFiles));
    EXPECT_FALSE(TableEditor::menuOffered(true, MasterType::individualFiles));
    EXPECT_FALSE(TableEditor::menuOffered(false, MasterType::audioCD));
    EXPECT_FALSE(TableEditor::menuOffered(false, MasterType::ddpImageSet));  // an opened set: positions fixed
}
