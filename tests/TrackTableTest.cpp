#include "editor/TableEditor.h"
#include "editor/CustomGridModel.h"
#include "editor/CustomGrid.h"
#include "lookandfeel/KorvaneLookAndFeel.h"
#include "lookandfeel/ListFocusOutline.h"
#include "support/MainComponentFixture.h"
#include "support/MessagePump.h"
#include "support/WindowFocus.h"

namespace
{
using C = CustomGridModel;

IndexItemPtr row(int track, int index, int length, const juce::String& file = {})
{
    auto r = makeIndexItem();
    r->track = track;
    r->index = index;
    r->length = length;
    r->fileName = file;
    return r;
}

void fill(CDItem& cd)
{
    cd.items.add(row(1, 1, 1000, "a.wav"));
    cd.items.add(row(2, 0, 150));
    cd.items.add(row(2, 1, 2000, "b.wav"));
    cd.items.add(row(2, 2, 500, "b.wav"));
    cd.items[2]->isrc = "GBAAA0000002";
    cd.items[2]->title = "B";
}
}

TEST(TrackTable, CellsOfAudioRows)
{
    CDItem cd;
    EXPECT_EQ(C::describeCell(cd, 0, C::trackColumn).text, "");
    fill(cd);

    struct Case
    {
        int row, column;
        const char* text;
        const char* tooltip;
        bool editable;
    };
    const Case cases[] = {
        { 0, C::trackColumn, "1", "Track 1", false },
        { 0, C::isrcColumn, "", "ISRC code of the track (must be on the first index of a track)", true },
        { 0, C::titleColumn, "", "CD Text track title (must be on index 1 of a track)", false },
        { 0, C::durationColumn, "00:02:00", "00:02:00 (150 frames)", false },
        { 1, C::trackColumn, "", "", false },
        { 1, C::fileNameColumn, "a.wav", "a.wav", false },
        { 1, C::isrcColumn, "", "ISRC code of the track (must be on the first index of a track)", false },
        { 1, C::titleColumn, "", "CD Text track title (must be on index 1 of a track)", true },
        { 1, C::performerColumn, "", "CD Text track performer (must be on index 1 of a track)", true },
        { 2, C::trackColumn, "2", "Track 2", false },
        { 2, C::isrcColumn, "", "ISRC code of the track (must be on the first index of a track)", true },
        { 2, C::titleColumn, "", "CD Text track title (must be on index 1 of a track)", false },
        { 3, C::isrcColumn, "GBAAA0000002", "GBAAA0000002", true },
        { 3, C::titleColumn, "B", "B", true },
        { 4, C::trackColumn, "", "", false },
        { 4, C::isrcColumn, "", "ISRC code of the track (must be on the first index of a track)", false },
        { 4, C::titleColumn, "", "CD Text track title (must be on index 1 of a track)", false },
        { 4, C::performerColumn, "", "CD Text track performer (must be on index 1 of a track)", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.row) + "/" + juce::String(c.column));
        const auto info = C::describeCell(cd, c.row, c.column);
        EXPECT_EQ(info.text, c.text);
        EXPECT_EQ(info.tooltipText, c.tooltip);
        EXPECT_EQ(info.editable, c.editable);
    }

    cd.items[3]->title = "kept on an index point";
    EXPECT_TRUE(C::describeCell(cd, 4, C::titleColumn).editable);
}

TEST(TrackTable, CellsOfDataRows)
{
    CDItem cd;
    fill(cd);
    cd.dataItems.add(row(3, 0, 150));
    cd.dataItems.add(row(3, 1, 300, "data.iso"));
    cd.dataItems[1]->isrc = "X";
    const int first = cd.getItemSize();
    EXPECT_EQ(C::describeCell(cd, first, C::trackColumn).text, "3");
    EXPECT_EQ(C::describeCell(cd, first, C::trackColumn).tooltipText, "Track 3");
    EXPECT_EQ(C::describeCell(cd, first + 1, C::trackColumn).text, "");
    EXPECT_EQ(C::describeCell(cd, first + 1, C::durationColumn).tooltipText, "00:04:00 (300 frames)");
    EXPECT_EQ(C::describeCell(cd, first + 1, C::fileNameColumn).tooltipText, "data.iso");
    EXPECT_EQ(C::describeCell(cd, first + 1, C::isrcColumn).text, "X");
    EXPECT_EQ(C::describeCell(cd, first + 1, C::isrcColumn).tooltipText, "");
    EXPECT_FALSE(C::describeCell(cd, first + 1, C::isrcColumn).editable);
}

TEST(TrackTable, TooltipAndCursorRules)
{
    C::CellInfo readOnly { "1", "Track 1", false };
    C::CellInfo editable { "", "ISRC code", true };
    EXPECT_EQ(C::cellTooltip(readOnly, false), "Rightclick (or Ctrl click) for menu");
    EXPECT_EQ(C::cellTooltip(editable, false), "");
    EXPECT_EQ(C::cellTooltip(readOnly, true), "Track 1");
    EXPECT_EQ(C::cellTooltip(editable, true), "ISRC code");

    constexpr auto files = MasterType::individualFiles;
    EXPECT_EQ(C::cellCursor(false, false, files), juce::MouseCursor::DraggingHandCursor);
    EXPECT_EQ(C::cellCursor(true, false, files), juce::MouseCursor::IBeamCursor);
    EXPECT_EQ(C::cellCursor(true, true, files), juce::MouseCursor::NormalCursor);
    EXPECT_EQ(C::cellCursor(false, false, MasterType::audioCD), juce::MouseCursor::NormalCursor);
    EXPECT_EQ(C::cellCursor(false, false, MasterType::ddpImageSet), juce::MouseCursor::NormalCursor);
}

using TrackTableInWindow = MainComponentFixture;

TEST_F(TrackTableInWindow, RowsColumnsAndTableEditors)
{
    auto& model = *main->gridModel;
    EXPECT_EQ(model.getNumRows(), 0);
    cd().dataItems.add(row(2, 1, 300, "data.iso"));
    EXPECT_EQ(model.getNumRows(), 0);  // data rows alone are not shown
    fill(cd());
    EXPECT_EQ(model.getNumRows(), 6);

    auto& header = model.getHeader();
    EXPECT_EQ(header.getNumColumns(false), 6);
    EXPECT_EQ(header.getColumnName(C::fileNameColumn), "File Name");
    EXPECT_EQ(header.getColumnWidth(C::trackColumn), 45);
    EXPECT_FALSE(header.getColumnName(C::isrcColumn).isEmpty());

    std::unique_ptr<juce::Component> cell(model.refreshComponentForCell(2, C::isrcColumn, false, nullptr));
    auto* view = dynamic_cast<TableEditor*>(cell.get());
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->isReadOnly());
    EXPECT_EQ(view->getTooltip(), "");
    EXPECT_EQ(view->findColour(juce::TextEditor::backgroundColourId), juce::Colours::white);
    EXPECT_EQ(view->findColour(juce::TextEditor::outlineColourId), juce::Colours::lightblue);
    EXPECT_EQ(view->getMouseCursor(), juce::MouseCursor(juce::MouseCursor::IBeamCursor));

    EXPECT_EQ(model.refreshComponentForCell(1, C::trackColumn, true, cell.get()), cell.get());
    EXPECT_EQ(view->getText(), "");
    EXPECT_TRUE(view->isReadOnly());
    EXPECT_EQ(view->getTooltip(), "Rightclick (or Ctrl click) for menu");
    EXPECT_EQ(view->findColour(juce::TextEditor::backgroundColourId), juce::Colour(0x00000000));
    EXPECT_EQ(view->getMouseCursor(), juce::MouseCursor(juce::MouseCursor::DraggingHandCursor));

    main->getState().lock();
    model.refreshComponentForCell(2, C::isrcColumn, false, cell.get());
    EXPECT_TRUE(view->isReadOnly());
    EXPECT_EQ(view->getTooltip(), "ISRC code of the track (must be on the first index of a track)");
    main->getState().unlock();

    model.refreshComponentForCell(5, C::isrcColumn, false, cell.get());  // a data row
    EXPECT_TRUE(view->isReadOnly());
    EXPECT_EQ(view->getText(), "");

    cell.release();
    EXPECT_EQ(model.refreshComponentForCell(9, C::isrcColumn, false, view), nullptr);  // beyond the rows

    juce::SparseSet<int> rows;
    EXPECT_EQ(model.getDragSourceDescription(rows).toString(), "");
    rows.addRange({ 3, 6 });
    EXPECT_EQ(model.getDragSourceDescription(rows).toString(), "4 5 6");
}

TEST(TrackTableAudioCD, NoFileNameColumn)
{
    RecordingPrompter prompter;
    prompter.answer(0);  // "Master Type": Audio CD
    prompter.acknowledge();  // "Couldn't open an output device!"
    MainComponent main(nullptr);
    auto& header = main.gridModel->getHeader();
    EXPECT_EQ(header.getNumColumns(false), 5);
    EXPECT_EQ(header.getIndexOfColumnId(C::fileNameColumn, false), -1);

    fill(main.cdItem);
    std::unique_ptr<juce::Component> cell(main.gridModel->refreshComponentForCell(1, C::trackColumn, false, nullptr));
    EXPECT_EQ(cell->getMouseCursor(), juce::MouseCursor(juce::MouseCursor::NormalCursor));
    EXPECT_EQ(dynamic_cast<TableEditor&>(*cell).getTooltip(), "Rightclick (or Ctrl click) for menu");
}

// A cell the focus passes over, or leaves, without being editable changes
// nothing: not when it is reused for another row with other text, not when
// Tab skips it in a locked project, not when the focus simply leaves it.
TEST_F(TrackTableInWindow, ReadOnlyCellsNeverCommit)
{
    fill(cd());
    cd().items[0]->performer = "Ann";
    cd().items[2]->performer = "Bob";
    auto& model = *main->gridModel;

    struct Case
    {
        const char* name;
        bool locked;
        int row, column;
        bool tabIn;  // the focus arrives by Tab first
    };
    const Case cases[] = {
        { "locked, Tab over track 1's performer", true, 1, C::performerColumn, true },
        { "locked, focus leaves track 1's performer", true, 1, C::performerColumn, false },
        { "locked, Tab over track 1's ISRC", true, 0, C::isrcColumn, true },
        { "locked, Tab over a title", true, 3, C::titleColumn, true },
        { "unlocked, a read-only title of a pause row", false, 2, C::titleColumn, false },
        { "unlocked, Tab over a track number", false, 1, C::trackColumn, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.locked)
            main->getState().lock();
        else
            main->getState().unlock();
        std::unique_ptr<juce::Component> cell(model.refreshComponentForCell(2, C::titleColumn, false, nullptr));
        auto* view = dynamic_cast<TableEditor*>(cell.get());
        ASSERT_NE(view, nullptr);
        // The cell showed another row before (its focus text is that row's).
        view->focusText = "stale text of another row";
        model.refreshComponentForCell(c.row, c.column, false, cell.get());
        ASSERT_TRUE(view->isReadOnly());
        // Something to commit, were the cell to commit at all.
        view->setText(view->getText() + "changed", false);
        if (c.tabIn)
            view->focusGained(juce::Component::focusChangedByTabKey);
        prompter.answerIfAsked("Yes");
        view->focusLost(juce::Component::focusChangedByTabKey);

        EXPECT_EQ(prompter.shown.size(), 0u) << prompter.messages().joinIntoString(" | ");
        EXPECT_FALSE(main->getUndoManager().canUndo());
        EXPECT_EQ(cd().items[0]->performer, "Ann");
        EXPECT_EQ(cd().items[2]->performer, "Bob");
        EXPECT_EQ(cd().items[2]->title, "B");
        EXPECT_EQ(cd().items[2]->isrc, "GBAAA0000002");
        EXPECT_EQ(cd().getItem(0)->isrc, "");
        prompter.clear();
    }
    main->getState().unlock();
}

// Moving with Tab, a person sees when the table itself holds the focus: an
// outline in the focus colour round it, which a text cell's focus does not
// draw (the cell has its own).
TEST_F(TrackTableInWindow, TableWithTheFocusIsOutlined)
{
    // As the program shows it: its look-and-feel, and every list outlined
    // while it holds the focus.
    ListFocusOutline listFocusOutline;
    main->setLookAndFeel(KorvaneLookAndFeel::getInstance());
    main->setSize(921, 610);
    ASSERT_TRUE(WindowFocus::show(*main));
    auto& grid = main->gridModel->getGrid();
    const auto outline = grid.findColour(juce::TextEditor::focusedOutlineColourId);
    // The window as drawn at the middle of the table's left edge.
    auto edgeColour = [&] {
        const auto area = main->getLocalArea(&grid, grid.getLocalBounds());
        const auto image = main->createComponentSnapshot(area, true, 1.0f);
        return image.getPixelAt(0, area.getHeight() / 2);
    };
    // Gives the component the focus (again when the window manager's late
    // focus change takes it away) until the table's edge shows the outline
    // or not.
    auto focusUntil = [&](juce::Component& c, bool outlined) {
        return MessagePump::until([&] {
            if (! c.hasKeyboardFocus(false))
                c.grabKeyboardFocus();
            return c.hasKeyboardFocus(false) && (edgeColour() == outline) == outlined;
        });
    };

    EXPECT_TRUE(focusUntil(*main->titleEditor, false));
    EXPECT_NE(edgeColour(), outline);

    EXPECT_TRUE(focusUntil(grid, true));
    ASSERT_TRUE(grid.hasKeyboardFocus(true));
    EXPECT_EQ(edgeColour(), outline);

    EXPECT_TRUE(focusUntil(*main->titleEditor, false));
    EXPECT_NE(edgeColour(), outline);
    main->removeFromDesktop();
}

// The table goes, with its window at a quit, wherever the keyboard focus is
// in it. On the table itself the framework's focus outline lies among the
// table panel's children; on a cell the accessibility focus does, whose row
// asks the list about itself while the cell goes. Nothing may be deleted
// twice, nothing asked of a half-destroyed list.
TEST_F(TrackTableInWindow, GoesWithTheFocusAnywhereInIt)
{
    ListFocusOutline listFocusOutline;
    enum class Focus { table, cell, typedCell };
    for (auto focus : { Focus::table, Focus::cell, Focus::typedCell })
    {
        SCOPED_TRACE(static_cast<int>(focus));
        if (main == nullptr)
            start();
        ASSERT_TRUE(import({ tone("a.wav"), tone("b.wav") }));
        main->setLookAndFeel(KorvaneLookAndFeel::getInstance());
        main->setSize(921, 610);
        ASSERT_TRUE(WindowFocus::show(*main));
        auto& grid = main->gridModel->getGrid();
        juce::Component* target = &grid;
        if (focus != Focus::table)
            target = grid.getCellComponent(C::titleColumn, 1);
        ASSERT_NE(target, nullptr);
        ASSERT_TRUE(WindowFocus::give(*target));
        if (focus == Focus::typedCell)
            dynamic_cast<TableEditor&>(*target).insertTextAtCaret("Not committed");
        // The framework places its outline after the focus change.
        ASSERT_TRUE(MessagePump::drain());

        main.reset();

        // The framework drops its outline once the focus moves on: had it
        // gone with the table, it would be deleted a second time now.
        juce::TextEditor elsewhere;
        elsewhere.setSize(200, 30);
        ASSERT_TRUE(WindowFocus::show(elsewhere));
        ASSERT_TRUE(WindowFocus::give(elsewhere));
        ASSERT_TRUE(MessagePump::drain());
        elsewhere.removeFromDesktop();
    }
}
