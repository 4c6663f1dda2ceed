/*
 * Tests moving whole tracks to a new place in the grid: the TrackDrop action itself, its snapping
 * of the hover row, and the grid's drag-and-drop handlers that call it. The fixture imports four
 * tone files, splits the second into two index rows and gives each track an ISRC, so layout()
 * shows in one string where every file, track number and ISRC went. After each drop the tests
 * check the row the drop returns, that every file still plays all its samples, and that a single
 * undo step brings back the very same row objects.
 */
#include "editor/CustomGrid.h"
#include "editor/CustomGridModel.h"
#include "model/RowTiming.h"
#include "editor/TrackDrop.h"
#include "model/SourceReader.h"
#include "support/MainComponentFixture.h"

namespace
{
// Four tracks a, b, c, d of sample counts that are not whole frames; track 2
// has an index point inside b; every track's first row carries an ISRC whose
// last digit is its track number (track 1's on the pregap row).
struct TrackDropTest : MainComponentFixture
{
    void SetUp() override
    {
        MainComponentFixture::SetUp();
        // Sample counts that are not multiples of 588, the samples in one frame, leave leftover
        // samples on the rows, so any move that drops or doubles them shows up in
        // expectWholeFiles.
        ASSERT_TRUE(import({ tone("a.wav", 176500), tone("b.wav", 180001), tone("c.wav", 177777),
                             tone("d.wav", 190123) }));
        prompter.clear();

        // Split b (row 3) into index 1 and index 2 at half its length.
        auto b = cd().getItem(3);
        // The copy starts where b's first half ends and covers the rest of the file; being a copy,
        // it keeps b's leftover samples, which belong to the file's end, so b itself must now end
        // on a whole frame with none.
        auto b2 = copyIndexItem(*b);
        const int half = b->length.getTimeInFrames() / 2;
        b2->index = 2;
        b2->fileOffset = CDDuration(half);
        b2->length = CDDuration(b->length.getTimeInFrames() - half);
        b->length = CDDuration(half);
        b->leftoverSamples = 0;
        // Placed after b, giving the rows pregap, a, pause, b, b index 2, pause, c, pause, d.
        cd().insertItem(4, b2);

        // Track 1's ISRC sits on the pregap row and those of tracks 2 to 4 on their pause rows
        // (rows 2, 5 and 7), so layout() shows each ISRC travelling with its track.
        cd().pregapItem->isrc = "AAAAA0000001";
        cd().getItem(2)->isrc = "AAAAA0000002";
        cd().getItem(5)->isrc = "AAAAA0000003";
        cd().getItem(7)->isrc = "AAAAA0000004";
        // The undo history is cleared so that in each test the drop is the only undo step and
        // canUndo is false once it is undone.
        main->refreshTable();
        main->getUndoManager().clearUndoHistory();
        // The starting state must already keep the invariant that every test checks after its
        // drops.
        expectWholeFiles();
    }

    // "P=1 | a:1.1 -:2.0=2 b:2.1 b:2.2 ...": the pregap row's ISRC, then every
    // row's file, track.index and ISRC (its last digit).
    juce::String layout() const
    {
        // Only the last ISRC character is shown, since it is the only one that differs between
        // tracks.
        juce::String text = "P=" + cd().pregapItem->isrc.getLastCharacters(1) + " |";
        for (const auto& r : main->cdItem.items)
        {
            // Rows without a file show "-", file rows their file name up to the first dot.
            text << " " << (r->hasFile() ? r->fileName.upToFirstOccurrenceOf(".", false, false) : juce::String("-"))
                 << ":" << r->track << "." << r->index;
            if (r->isrc.isNotEmpty())
                text << "=" << r->isrc.getLastCharacters(1);
        }
        return text;
    }

    const CDItem& cd() const { return main->cdItem; }
    CDItem& cd() { return main->cdItem; }

    // Every file plays all its samples, over all rows that play it, unless
    // it is a pause row shortened at the top.
    void expectWholeFiles()
    {
        // Samples are summed per file name, so a file played across several rows, like b, is
        // checked as a whole against its length on disk.
        const auto counts = RowTiming::sampleCounts(cd().items, cd().pregapItem->leftoverSamples);
        std::map<juce::String, juce::int64> played;
        for (int i = 0; i < cd().items.size(); ++i)
            if (cd().items[i]->hasFile())
                played[cd().items[i]->fileName] += counts[i];
        for (const auto& [name, count] : played)
        {
            juce::String error;
            auto reader = SourceReader::open(folder.getChildFile(name), error);
            ASSERT_NE(reader, nullptr) << error;
            EXPECT_EQ(count, reader->lengthInSamples) << name;
        }
    }
};
}

TEST_F(TrackDropTest, MovesWholeTracksAndOneUndoRestores)
{
    // Rows: 0 pregap, 1 a, 2 pause, 3 b, 4 b (index 2), 5 pause, 6 c, 7 pause, 8 d.
    EXPECT_EQ(layout(), "P=1 | a:1.1 -:2.0=2 b:2.1 b:2.2 -:3.0=3 c:3.1 -:4.0=4 d:4.1");

    // Rows first to first + count - 1 are dropped at row insertion with the given pause setting;
    // after is the expected layout and selected the row the drop must return.
    struct Case { const char* what; int first, count, insertion, pause; juce::String after; int selected; };
    // The track that ends up first hands its ISRC to the pregap row and loses its pause row, and
    // the former first track gains one, unless the pause is 0, when its ISRC stays on its own row.
    // A selection inside a track, or one that includes the pregap row, moves the whole track, and
    // insertion rows past the end or above row 0 clamp.
    const Case cases[] = {
        { "first track to the middle", 1, 1, 5, 150,
          "P=2 | b:1.1 b:1.2 -:2.0=1 a:2.1 -:3.0=3 c:3.1 -:4.0=4 d:4.1", 4 },
        { "first track to the end", 1, 1, 9, 150,
          "P=2 | b:1.1 b:1.2 -:2.0=3 c:2.1 -:3.0=4 d:3.1 -:4.0=1 a:4.1", 8 },
        { "below the last row, over data rows", 1, 1, 20, 150,
          "P=2 | b:1.1 b:1.2 -:2.0=3 c:2.1 -:3.0=4 d:3.1 -:4.0=1 a:4.1", 8 },
        { "selection with the pregap row", 0, 2, 9, 150,
          "P=2 | b:1.1 b:1.2 -:2.0=3 c:2.1 -:3.0=4 d:3.1 -:4.0=1 a:4.1", 8 },
        { "last track to the top", 7, 2, 1, 150,
          "P=4 | d:1.1 -:2.0=1 a:2.1 -:3.0=2 b:3.1 b:3.2 -:4.0=3 c:4.1", 1 },
        { "above row 0 is the top", 7, 2, 0, 150,
          "P=4 | d:1.1 -:2.0=1 a:2.1 -:3.0=2 b:3.1 b:3.2 -:4.0=3 c:4.1", 1 },
        { "track with index point to the top", 2, 3, 1, 150,
          "P=2 | b:1.1 b:1.2 -:2.0=1 a:2.1 -:3.0=3 c:3.1 -:4.0=4 d:4.1", 1 },
        { "middle track to the end", 5, 2, 9, 150,
          "P=1 | a:1.1 -:2.0=2 b:2.1 b:2.2 -:3.0=4 d:3.1 -:4.0=3 c:4.1", 8 },
        { "middle track up", 7, 2, 2, 150,
          "P=1 | a:1.1 -:2.0=4 d:2.1 -:3.0=2 b:3.1 b:3.2 -:4.0=3 c:4.1", 2 },
        { "part of a track moves the whole track", 4, 1, 9, 150,
          "P=1 | a:1.1 -:2.0=3 c:2.1 -:3.0=4 d:3.1 -:4.0=2 b:4.1 b:4.2", 8 },
        { "no pause rows: first track to the end", 1, 1, 9, 0,
          "P=2 | b:1.1 b:1.2 -:2.0=3 c:2.1 -:3.0=4 d:3.1 a:4.1=1", 7 },
        { "no pause rows: last track to the top", 7, 2, 1, 0,
          "P=4 | d:1.1 a:2.1=1 -:3.0=2 b:3.1 b:3.2 -:4.0=3 c:4.1", 1 },
    };

    // The row pointers are kept to prove that undo puts back the same objects, not equal copies.
    const juce::String original = layout();
    const IndexItemList rows = cd().items;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new TrackDrop is built for each case, reading the rows as the previous undo left them.
        const int selected = TrackDrop(cd(), main->getUndoManager(), main.get()).drop(c.first, c.count, c.insertion, c.pause);
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(layout(), c.after);
        expectWholeFiles();
        EXPECT_EQ(main->getUndoManager().getUndoDescription(), "Drop tracks");
        // The total length label has to follow the final lead-out after every drop.
        EXPECT_EQ(main->totalLengthLabel->getText(), cd().finalLeadOutItem->start.toString());

        // Undoing after each case makes every case start from the fixture's layout with an empty
        // undo history.
        ASSERT_TRUE(main->getUndoManager().undo());
        EXPECT_EQ(layout(), original);
        EXPECT_EQ(cd().items, rows);  // the very same rows
        expectWholeFiles();
        EXPECT_FALSE(main->getUndoManager().canUndo());
    }
}

TEST_F(TrackDropTest, DropsThatChangeNothing)
{
    const IndexItemList rows = cd().items;
    struct Case { const char* what; int first, count, insertion; };
    // Each of these must return -1 and leave both the rows and the undo history alone; row 9 lies
    // past the nine audio rows.
    const Case cases[] = {
        { "onto its own first row", 5, 2, 5 },
        { "outside the grid", 5, 2, -1 },
        { "onto its own end", 5, 2, 7 },
        { "inside its own track", 2, 3, 4 },
        { "the pregap row alone", 0, 1, 9 },
        { "a data row", 9, 1, 1 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(TrackDrop(cd(), main->getUndoManager(), main.get()).drop(c.first, c.count, c.insertion, 150), -1)
            << c.what;
        EXPECT_EQ(cd().items, rows) << c.what;
        EXPECT_FALSE(main->getUndoManager().canUndo()) << c.what;
    }
}

TEST_F(TrackDropTest, PauseRowWithAudioIsShortenedAtTheTop)
{
    // Track 4's pause row carries audio of its own, longer than the pregap.
    auto pause = cd().getItem(7);
    // Row 7, track 4's pause row, now plays 400 whole frames of its own file.
    pause->fileDir = folder.getFullPathName();
    pause->fileName = tone("dp.wav", 588 * 400).getFileName();
    pause->length = CDDuration(400);
    main->refreshTable();

    // With d dropped at the top, that pause row becomes the first row: it skips its first 150
    // frames (fileOffset 150) and keeps 400 - 150 = 250; undoing gives back the full 400 frames
    // from offset 0.
    ASSERT_EQ(TrackDrop(cd(), main->getUndoManager(), main.get()).drop(7, 2, 1, 150), 1);
    EXPECT_EQ(layout(), "P=4 | dp:1.0 d:1.1 -:2.0=1 a:2.1 -:3.0=2 b:3.1 b:3.2 -:4.0=3 c:4.1");
    EXPECT_EQ(cd().items[0]->fileOffset.getTimeInFrames(), 150);
    EXPECT_EQ(cd().items[0]->length.getTimeInFrames(), 250);
    ASSERT_TRUE(main->getUndoManager().undo());
    EXPECT_EQ(cd().getItem(7)->length.getTimeInFrames(), 400);
    EXPECT_EQ(cd().getItem(7)->fileOffset.getTimeInFrames(), 0);
}

TEST_F(TrackDropTest, HoverSnapsToTrackStarts)
{
    // Each case gives the raw insertion row, the insertion row currently shown and the expected
    // result. Track starts (0, 2, 5, 7), -1 and rows at or past the end (9, 12) are returned as
    // they are; a row inside a track keeps the current insertion row, as rows 3 and 4 show.
    struct Case { int ins, current, expected; };
    const Case cases[] = {
        { -1, 5, -1 }, { 0, 5, 0 }, { 1, 5, 5 },  // row 1 continues track 1 behind the pregap row
        { 2, -1, 2 }, { 3, 5, 5 }, { 4, 2, 2 }, { 5, 2, 5 }, { 9, 2, 9 }, { 12, 2, 12 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrackDrop::hoverInsertionRow(cd(), c.ins, c.current), c.expected) << c.ins;
}

TEST_F(TrackDropTest, GridDropReadsSelectionAndPauseSetting)
{
    auto& grid = main->gridModel->getGrid();
    // The drag carries "2" and comes from the grid itself.
    const juce::DragAndDropTarget::SourceDetails details(juce::var("2"), &grid, {});

    grid.selectRow(1);
    EXPECT_TRUE(grid.isInterestedInDragSource(details));
    // While the state is locked the grid refuses every drag.
    main->getState().lock();
    EXPECT_FALSE(grid.isInterestedInDragSource(details));
    main->getState().unlock();
    {
        // A copied CD keeps its order: the same rows in an Audio CD master.
        prompter.answer(0);      // "Master Type": Audio CD
        prompter.acknowledge();  // "Couldn't open an output device!"
        MainComponent copied(nullptr);
        // The second component gets the fixture's row objects, yet its grid still refuses the
        // drag.
        copied.cdItem.items = cd().items;
        copied.refreshTable();
        auto& copiedGrid = copied.gridModel->getGrid();
        copiedGrid.selectRow(1);
        EXPECT_FALSE(copiedGrid.isInterestedInDragSource(details));
    }

    // With no default pause, dropping the selected track 1 at row 9 gives the same result as the
    // no-pause case above.
    setSetting("defaultpause", "0");
    main->gridModel->insertionRow = 9;
    grid.itemDropped(details);
    EXPECT_EQ(layout(), "P=2 | b:1.1 b:1.2 -:2.0=3 c:2.1 -:3.0=4 d:3.1 a:4.1=1");
    // The insertion marker is cleared once the drop is done.
    EXPECT_EQ(main->gridModel->insertionRow, -1);
    EXPECT_EQ(grid.getSelectedRow(0), 7);  // the moved row, after the pause row at the top went
    EXPECT_EQ(grid.getNumSelectedRows(), 1);

    // With a data row at row 9, selecting that row makes the grid refuse the drag.
    cd().dataItems.add(makeIndexItem());
    main->refreshTable();
    grid.selectRow(9);
    EXPECT_FALSE(grid.isInterestedInDragSource(details));

    // Leaving the grid mid-drag also clears the insertion marker.
    main->gridModel->insertionRow = 4;
    grid.itemDragExit(details);
    EXPECT_EQ(main->gridModel->insertionRow, -1);
}
