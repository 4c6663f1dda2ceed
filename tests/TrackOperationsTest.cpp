/*
 * Tests the track editing operations reached through the main component: importing files with
 * their prompts, sorting and sample-rate conversion, deleting tracks, data tracks and indexes,
 * inserting pauses, and the refresh done after undoable actions. Most tests queue answers on the
 * fixture's prompter before a call, then read the boxes it showed, and finish by undoing or
 * redoing to check that each operation is a single undo step restoring the same row objects.
 * expectWholeFiles is the shared check: after any edit, every file row plays exactly the samples
 * of its file, including the part of a frame left at its end. The last test calls
 * RowTiming::keepSamples directly, without the fixture.
 */
#include "editor/CustomGridModel.h"
#include "model/RowTiming.h"
#include "editor/TrackOperations.h"
#include "model/SourceReader.h"
#include "model/DiscCDTextStringChangeAction.h"
#include "model/IndexItemChangeAction.h"
#include "support/MainComponentFixture.h"

namespace
{
using TrackOperationsTest = MainComponentFixture;

// One entry per row, with "-" for rows that play no file, such as pause rows.
juce::StringArray fileNames(const CDItem& cd)
{
    juce::StringArray names;
    for (const auto& r : cd.items)
        names.add(r->fileName.isEmpty() ? juce::String("-") : r->fileName);
    return names;
}

// getItem(0) is the pregap row, so the layout has one entry more than items: three tracks give
// "1.0 1.1 2.0 2.1 3.0 3.1" against five file names.
juce::String layout(const CDItem& cd)
{
    juce::StringArray parts;
    for (int p = 0; p < cd.getItemSize(); ++p)
        parts.add(juce::String(cd.getItem(p)->track) + "." + juce::String(cd.getItem(p)->index));
    return parts.joinIntoString(" ");
}

// Every file row plays exactly the samples of its file.
void expectWholeFiles(const CDItem& cd)
{
    // Each file row is compared on its own, so these tests keep one row per file.
    const auto counts = RowTiming::sampleCounts(cd.items, cd.pregapItem->leftoverSamples);
    for (int i = 0; i < cd.items.size(); ++i)
    {
        const auto& row = *cd.items[i];
        if (! row.hasFile())
            continue;
        juce::String error;
        auto reader = SourceReader::open(row.getFile(), error);
        ASSERT_NE(reader, nullptr) << error;
        EXPECT_EQ(counts[i], reader->lengthInSamples) << row.fileName << " at row " << (i + 1);
    }
}
}

TEST_F(TrackOperationsTest, ImportSortsByNameAndIsOneUndoStep)
{
    // The files are given out of order; the sort ignores case and is not numeric, so b comes
    // before Track and Track 10 before Track 2.
    const juce::Array<juce::File> files { tone("b.wav", 100000), tone("Track 2.wav", 100001), tone("Track 10.wav", 99999) };
    ASSERT_TRUE(import(files, -1, true));

    EXPECT_EQ(prompter.fileChooserTitles.back(), "Open one or more files...");
    EXPECT_EQ(prompter.fileChooserPatterns.back(), "*.wav;*.aif;*.aiff;*.aifc;*.flac");
    EXPECT_EQ(fileNames(cd()), juce::StringArray({ "b.wav", "-", "Track 10.wav", "-", "Track 2.wav" }));
    // Each track starts with an index-0 row before its index-1 row; track 1's is the pregap row,
    // the others are the pause rows shown as "-".
    EXPECT_EQ(layout(cd()), "1.0 1.1 2.0 2.1 3.0 3.1");
    EXPECT_EQ(cd().items[0]->title, "b");
    EXPECT_EQ(cd().items[2]->title, "Track 10");
    EXPECT_EQ(cd().items[4]->title, "Track 2");
    expectWholeFiles(cd());

    // An import asks exactly two things: whether to take titles from file names, then a note on
    // reordering.
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[0].title, "CD-Text");
    EXPECT_EQ(prompter.shown[0].message, "Would you like to use the file names as Song Titles (for CD-Text)?\r\n\r\n"
                                         "You can also add or edit CD-Text info after your files are imported.");
    EXPECT_EQ(prompter.shown[1].title, "Song Order");
    EXPECT_EQ(prompter.shown[1].icon, Prompter::Icon::info);
    EXPECT_EQ(prompter.shown[1].message,
              "To change the song order, click on a track number and drag it to the desired position.");

    EXPECT_EQ(main->totalLengthLabel->getText(), cd().finalLeadOutItem->start.toString());
    // The disc has to be longer than its 150-frame pregap alone.
    EXPECT_GT(cd().finalLeadOutItem->start.getTimeInFrames(), 150);
    EXPECT_EQ(main->gridModel->getNumRows(), 6);
    EXPECT_EQ(main->getUndoManager().getUndoDescription(), "Add file(s)");

    // Undo empties the rows, the total length label and the grid; redo restores the same row
    // objects.
    const IndexItemList added = cd().items;
    ASSERT_TRUE(main->getUndoManager().undo());
    EXPECT_TRUE(cd().items.isEmpty());
    EXPECT_EQ(main->totalLengthLabel->getText(), "00:00:00");
    EXPECT_EQ(main->gridModel->getNumRows(), 0);
    ASSERT_TRUE(main->getUndoManager().redo());
    EXPECT_EQ(cd().items, added);  // the very same rows
}

TEST_F(TrackOperationsTest, ImportAfterTheSelectedTrackTitlesOnlyNewTracks)
{
    juce::Array<juce::File> five;
    for (int i = 1; i <= 5; ++i)
        five.add(tone("old" + juce::String(i) + ".wav", 50000 + i));
    // Every existing track is titled "kept", to show that a later import leaves titles it did not
    // create alone.
    ASSERT_TRUE(import(five, -1, true));
    for (auto& r : cd().items)
        if (r->index == 1)
            r->title = "kept";

    // Table row 3 is track 2's index-1 row.
    ASSERT_EQ(cd().getItem(3)->track, 2);
    // Inserting after table row 3 places the new files as tracks 3 and 4, renumbers old3 to 5, and
    // titles only the new tracks from their file names.
    ASSERT_TRUE(import({ tone("new1.wav", 60001), tone("new2.wav", 60002) }, 3, true));
    EXPECT_EQ(fileNames(cd()), juce::StringArray({ "old1.wav", "-", "old2.wav", "-", "new1.wav", "-", "new2.wav", "-",
                                                   "old3.wav", "-", "old4.wav", "-", "old5.wav" }));
    EXPECT_EQ(cd().items[4]->track, 3);
    EXPECT_EQ(cd().items[4]->title, "new1");
    EXPECT_EQ(cd().items[6]->title, "new2");
    EXPECT_EQ(cd().items[8]->track, 5);
    EXPECT_EQ(cd().items[8]->title, "kept");
    expectWholeFiles(cd());
}

TEST_F(TrackOperationsTest, ImportOfRefusedFilesChangesNothing)
{
    ToneFiles::Spec slow, six;
    slow.sampleRate = 7999;
    six.sampleRate = 48000;
    six.channels = 6;
    // 384001 Hz lies just above the accepted range and 7999 Hz just below; six channels and a
    // missing file are refused as well.
    const auto fast = tone("fast.wav", 1000, [] { ToneFiles::Spec s; s.sampleRate = 384001; return s; }());
    const auto slower = tone("slower.flac", 1000, slow);
    const auto many = tone("many.wav", 1000, six);
    prompter.answerFiles({ fast, folder.getChildFile("missing.wav"), many, slower });
    // Three boxes are expected: one each for the channel count and the missing file, and one that
    // names both rate failures together.
    prompter.acknowledge(3);
    EXPECT_FALSE(main->importTrack(-1));

    // A rate the disc cannot take keeps its refusal, with the other route
    // named; so do too many channels. No conversion is offered for them.
    EXPECT_EQ(prompter.messages(), juce::StringArray(
        juce::String("File many.wav is not a valid wave file, invalid number of channels."),
        juce::String("File not found: missing.wav."),
        juce::String("The Plindor has detected that the sample rate for the file(s):\r\n\r\nfast.wav\r\nslower.flac"
                     "\r\n\r\nis not compatible with this software. WAV, AIFF, or FLAC files must be at a sample rate "
                     "between 8 kHz and 384 kHz. If you wish to use a different sample rate, go back to the Mirolde, "
                     "and on the \"Upload Method\" page, select Trevasket.")));
    // All files refused: the rows and the undo history stay empty and importTrack returns false.
    EXPECT_EQ(prompter.titles(), juce::StringArray("Error!", "Error!", "Error!"));
    EXPECT_TRUE(cd().items.isEmpty());
    EXPECT_FALSE(main->getUndoManager().canUndo());

    prompter.clear();
    prompter.answerFiles({});
    // An empty answer from the file chooser counts as cancelled: false, and no box at all.
    EXPECT_FALSE(main->importTrack(-1));  // chooser cancelled
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(TrackOperationsTest, FilesToConvertAreAddedOnlyAfterOneBox)
{
    // Only b is already 44.1 kHz 16-bit integer stereo; a, c and d each differ in rate, bit depth,
    // sample format or channel count, so they need converting.
    ToneFiles::Spec hd, floats, mono;
    hd.sampleRate = 96000;
    hd.bits = 24;
    floats.sampleRate = 48000;
    floats.bits = 32;
    floats.floatingPoint = true;
    mono.sampleRate = 192000;
    mono.channels = 1;
    const auto a = tone("a hd.wav", 96000 * 3 + 17, hd);
    const auto b = tone("b cd.wav", 44100 * 2 + 5);
    const auto c = tone("c float.wav", 48000 * 2 + 1, floats);
    const auto d = tone("d mono.aiff", 192000 + 3, mono);
    const auto box = [&] {
        // Builds the expected conversion box from the three files' descriptions, so both answers
        // below check the same text.
        return TrackOperations::conversionMessage({ "a hd.wav (96 kHz, 24-bit, stereo)",
                                                    "c float.wav (48 kHz, 32-bit floating point, stereo)",
                                                    "d mono.aiff (192 kHz, 16-bit, mono)" });
    };
    EXPECT_EQ(box(),
              "These files are not 44.1 kHz integer audio:\r\n\r\na hd.wav (96 kHz, 24-bit, stereo)\r\n"
              "c float.wav (48 kHz, 32-bit floating point, stereo)\r\nd mono.aiff (192 kHz, 16-bit, mono)\r\n\r\n"
              "A CD holds 44.1 kHz 16-bit audio. The Plindor will convert them to 44.1 kHz 16 bits for the CD "
              "(very-high-quality sample-rate conversion, then dither), so the master will differ from these files."
              "\r\n\r\nIf you would rather have the manufacturer convert them, choose Cancel, go back to the Mirolde, "
              "and on the \"Upload Method\" page, select Trevasket.");

    // Cancel: none of them, the 44.1 kHz file alone.
    prompter.answerFiles({ d, a, c, b });
    prompter.answer("Cancel");
    prompter.answer("No");
    prompter.acknowledge();
    // Cancel drops only the three files that need converting; b is still imported, so importTrack
    // returns true.
    ASSERT_TRUE(main->importTrack(-1));
    ASSERT_GE(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].title, "Sample Rate Conversion");
    EXPECT_EQ(prompter.shown[0].icon, Prompter::Icon::question);
    EXPECT_EQ(prompter.shown[0].buttons, juce::StringArray({ "Convert", "Cancel" }));
    EXPECT_EQ(prompter.shown[0].message, box());
    EXPECT_EQ(fileNames(cd()), juce::StringArray({ "b cd.wav" }));
    ASSERT_TRUE(main->getUndoManager().undo());

    // Closing the box is Cancel too; with nothing else chosen nothing is added.
    prompter.clear();
    prompter.answerFiles({ a });
    // -1 closes the box; since a was the only file chosen, nothing is added and importTrack
    // returns false.
    prompter.answer(-1);
    EXPECT_FALSE(main->importTrack(-1));
    EXPECT_TRUE(cd().items.isEmpty());

    // Convert: all of them, each row as long as its file once converted.
    prompter.clear();
    prompter.answerFiles({ d, a, c, b });
    prompter.answer("Convert");
    prompter.answer("No");
    prompter.acknowledge();
    ASSERT_TRUE(main->importTrack(-1));
    EXPECT_EQ(prompter.titles(), juce::StringArray("Sample Rate Conversion", "CD-Text", "Song Order"));
    EXPECT_EQ(fileNames(cd()), juce::StringArray({ "a hd.wav", "-", "b cd.wav", "-", "c float.wav", "-", "d mono.aiff" }));
    const auto counts = RowTiming::sampleCounts(cd().items, cd().pregapItem->leftoverSamples);
    // Converted lengths scale by 44100 over the source rate and round to a whole sample: a's 17
    // extra samples at 96 kHz become 17 × 44100 / 96000 ≈ 7.8, so 8; c's one extra at 48 kHz gives
    // about 0.92 and d's three at 192 kHz about 0.69, so 1 each; b keeps 88205. The zeros stand at
    // the pause rows, which are skipped.
    const juce::int64 expected[] = { 132300 + 8, 0, 88205, 0, 88200 + 1, 0, 44100 + 1 };
    for (int i = 0; i < cd().items.size(); ++i)
        if (cd().items[i]->hasFile())
            EXPECT_EQ(counts[(size_t) i], expected[i]) << cd().items[i]->fileName;
    for (const auto& f : { a, c, d })
    {
        juce::String error;
        // openForDisc reads the file as converted for the disc, and each row's sample count has to
        // match that length.
        auto reader = SourceReader::openForDisc(f, error);
        ASSERT_NE(reader, nullptr) << error;
        EXPECT_EQ(reader->lengthInSamples, expected[f == a ? 0 : f == c ? 4 : 6]);
    }
}

TEST_F(TrackOperationsTest, TitlesFromFileNames)
{
    // A title is the file name without its last extension, cut to 160 characters like a CD-Text
    // string, with characters the CD-Text rules refuse replaced by an underscore.
    const juce::String long200 = juce::String::repeatedString("a", 200);
    const struct
    {
        juce::String name, title;
    } cases[] = {
        { "01. Intro.wav", "01. Intro" },
        { "Song.final.FLAC", "Song.final" },
        { long200 + ".wav", juce::String::repeatedString("a", 160) },
        { juce::String(juce::CharPointer_UTF8("Caf\xc3\xa9 \xe2\x82\xac\x31.aif")), juce::String(juce::CharPointer_UTF8("Caf\xc3\xa9 _1")) },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrackOperations::titleFromFileName(c.name), c.title) << c.name;
}

TEST_F(TrackOperationsTest, DeleteTrackAndUndo)
{
    ASSERT_TRUE(import({ tone("a.wav", 50001), tone("b.wav", 50002), tone("c.wav", 50003) }));
    const IndexItemList before = cd().items;

    // Answering No leaves the rows and the undo history as the import left them; table row 3
    // belongs to track 2.
    prompter.answer("No");
    main->deleteTrack(3);
    EXPECT_EQ(cd().items, before);
    EXPECT_EQ(prompter.shown.back().message, "Are you sure you want\n\nto delete track 2?");
    EXPECT_EQ(prompter.shown.back().title, "");
    EXPECT_EQ(main->getUndoManager().getUndoDescription(), "Add file(s)");

    prompter.answer("Yes");
    main->deleteTrack(3);
    // The track's pause row goes with its file row, and c becomes track 2.
    EXPECT_EQ(fileNames(cd()), juce::StringArray({ "a.wav", "-", "c.wav" }));
    EXPECT_EQ(layout(cd()), "1.0 1.1 2.0 2.1");
    EXPECT_EQ(main->getUndoManager().getUndoDescription(), "Delete audio track");
    expectWholeFiles(cd());

    ASSERT_TRUE(main->getUndoManager().undo());
    EXPECT_EQ(cd().items, before);
    EXPECT_EQ(layout(cd()), "1.0 1.1 2.0 2.1 3.0 3.1");
    ASSERT_TRUE(main->getUndoManager().redo());
    EXPECT_EQ(fileNames(cd()), juce::StringArray({ "a.wav", "-", "c.wav" }));
}

TEST_F(TrackOperationsTest, DeletingTrackOneLeavesAValidFirstTrack)
{
    ASSERT_TRUE(import({ tone("a.wav", 50001), tone("b.wav", 50002) }));
    cd().pregapItem->isrc = "GBAAA0000001";
    cd().items[1]->isrc = "GBAAA0000002";  // track 2's pause row carries its ISRC

    prompter.answer("Yes");
    // Deleting track 1 makes b the first track: its ISRC moves from its pause row to the pregap
    // row, the pause row goes, and its file row starts at frame 150.
    main->deleteTrack(0);
    EXPECT_EQ(fileNames(cd()), juce::StringArray({ "b.wav" }));
    EXPECT_EQ(layout(cd()), "1.0 1.1");
    EXPECT_EQ(cd().pregapItem->isrc, "GBAAA0000002");
    EXPECT_EQ(cd().items[0]->isrc, "");
    EXPECT_EQ(cd().items[0]->start.getTimeInFrames(), 150);
    expectWholeFiles(cd());

    ASSERT_TRUE(main->getUndoManager().undo());
    EXPECT_EQ(cd().pregapItem->isrc, "GBAAA0000001");
    EXPECT_EQ(fileNames(cd()), juce::StringArray({ "a.wav", "-", "b.wav" }));
    EXPECT_EQ(cd().items[1]->isrc, "GBAAA0000002");

    // The last track: nothing is left, and no ISRC of a deleted track stays.
    prompter.answer("Yes");
    // After this, b is alone at table row 1, so the second call deletes the last track.
    main->deleteTrack(0);
    prompter.answer("Yes");
    main->deleteTrack(1);
    EXPECT_TRUE(cd().items.isEmpty());
    EXPECT_EQ(cd().pregapItem->isrc, "");
    EXPECT_EQ(main->totalLengthLabel->getText(), "00:00:00");
}

TEST_F(TrackOperationsTest, DeleteDataTrack)
{
    // One audio track plus two data rows, with lengths set on the lead-out and the data lead-in,
    // give four grid rows, the data rows numbered as track 2.
    ASSERT_TRUE(import({ tone("a.wav", 44100 * 5) }));
    cd().leadOutItem->length = 6750;
    cd().dataLeadInItem->length = 4500;
    for (int i = 0; i < 2; ++i)
    {
        auto row = makeIndexItem();
        row->index = i;
        row->length = 300;
        cd().dataItems.add(row);
    }
    main->refreshTable();
    EXPECT_EQ(main->gridModel->getNumRows(), 4);
    EXPECT_EQ(cd().dataItems[0]->track, 2);

    prompter.answer("Yes");
    // Deleting the data track removes every data row and zeroes the lead-out and data lead-in
    // lengths; undo restores all of them.
    main->deleteTrack(2);
    EXPECT_EQ(prompter.shown.back().message, "Are you sure you want\n\nto delete track 2?");
    EXPECT_TRUE(cd().dataItems.isEmpty());
    EXPECT_EQ(cd().leadOutItem->length.getTimeInFrames(), 0);
    EXPECT_EQ(cd().dataLeadInItem->length.getTimeInFrames(), 0);
    EXPECT_EQ(main->totalLengthLabel->getText(), cd().leadOutItem->start.toString());
    EXPECT_EQ(main->getUndoManager().getUndoDescription(), "Delete data track");

    ASSERT_TRUE(main->getUndoManager().undo());
    EXPECT_EQ(cd().dataItems.size(), 2);
    EXPECT_EQ(cd().leadOutItem->length.getTimeInFrames(), 6750);
    EXPECT_EQ(cd().dataLeadInItem->length.getTimeInFrames(), 4500);

    // A row beyond the audio rows without data rows: nothing happens.
    prompter.clear();
    // With no data rows, a row past the audio rows is ignored without even a confirmation box.
    CDItem empty;
    juce::UndoManager undo;
    TrackOperations(empty, undo).deleteTrack(5);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(TrackOperationsTest, AddPause)
{
    // With no default pause the import adds no pause rows, so only track 1 has an index-0 row.
    setSetting("defaultpause", "0");
    ASSERT_TRUE(import({ tone("a.wav", 50001), tone("b.wav", 50002), tone("c.wav", 50003) }));
    ASSERT_EQ(layout(cd()), "1.0 1.1 2.1 3.1");
    cd().items[1]->isrc = "GBAAA0000002";
    cd().items[1]->indexOffset = 7;

    // Inserting a pause before track 2 adds a 150-frame row without a file; the ISRC moves to the
    // new pause row while the indexOffset stays on the file row.
    main->addPause(2);
    EXPECT_EQ(layout(cd()), "1.0 1.1 2.0 2.1 3.1");
    EXPECT_EQ(cd().items[1]->length.getTimeInFrames(), 150);
    EXPECT_EQ(cd().items[1]->isrc, "GBAAA0000002");
    EXPECT_FALSE(cd().items[1]->hasFile());
    EXPECT_EQ(cd().items[2]->isrc, "");
    EXPECT_EQ(cd().items[2]->indexOffset, 7);
    EXPECT_EQ(main->getUndoManager().getUndoDescription(), "Insert pause");
    expectWholeFiles(cd());

    // Row 0, a pause row, a track that has one, an index-2 row, a data row.
    auto index2 = copyIndexItem(*cd().items[3]);
    index2->index = 2;
    cd().items.add(index2);
    cd().dataItems.add(makeIndexItem());
    main->refreshTable();
    const IndexItemList rows = cd().items;
    // Row 9 lies beyond every row; none of these calls may change the rows.
    for (int row : { 0, 2, 3, 5, 6, 9 })
    {
        main->addPause(row);
        EXPECT_EQ(cd().items, rows) << row;
    }
}

TEST_F(TrackOperationsTest, DeleteIndex)
{
    ASSERT_TRUE(import({ tone("a.wav", 50001), tone("b.wav", 50002) }));
    prompter.acknowledge();
    // Row 0, the pregap row, can never be deleted, and trying shows an error box.
    main->deleteIndex(0);
    EXPECT_EQ(prompter.shown.back().message, "You can not delete this index.");
    EXPECT_EQ(prompter.shown.back().title, "Error!");

    prompter.answer("No");
    main->deleteIndex(2);
    EXPECT_EQ(cd().items.size(), 3);
    EXPECT_EQ(prompter.shown.back().message, "Are you sure you want to delete this index?");

    // Table row 2 is track 2's pause row; deleting it also resets the indexOffset of b's row from
    // 10 to 0.
    ASSERT_EQ(cd().items[2]->indexOffset, 10);
    prompter.answer("Yes");
    main->deleteIndex(2);
    EXPECT_EQ(fileNames(cd()), juce::StringArray({ "a.wav", "b.wav" }));
    EXPECT_EQ(cd().items[1]->indexOffset, 0);
    EXPECT_EQ(main->getUndoManager().getUndoDescription(), "Delete index");
    expectWholeFiles(cd());
}

TEST_F(TrackOperationsTest, FilesStayCompleteWhateverHappensAroundThem)
{
    // No pause rows: every file row follows another file row directly, and
    // each file ends inside a frame.
    setSetting("defaultpause", "0");
    // 44100 samples are exactly 75 frames, so these files end 100 to 587 samples into a frame, 587
    // being the most a frame can leave over.
    ASSERT_TRUE(import({ tone("a.wav", 44100 + 100), tone("b.wav", 44100 + 300), tone("c.wav", 44100 + 500),
                         tone("d.wav", 44100 + 587) }));
    expectWholeFiles(cd());

    prompter.answer("Yes");
    main->deleteTrack(2);  // b.wav: c.wav now follows a.wav
    expectWholeFiles(cd());

    // Inserted after table row 1, track 1's file row, so e.wav becomes track 2.
    ASSERT_TRUE(import({ tone("e.wav", 44100 + 1) }, 1));  // inserted after track 1
    EXPECT_EQ(fileNames(cd()), juce::StringArray({ "a.wav", "e.wav", "c.wav", "d.wav" }));
    expectWholeFiles(cd());

    main->addPause(3);
    expectWholeFiles(cd());

    prompter.answer("Yes");
    main->deleteTrack(0);
    expectWholeFiles(cd());

    // Walking the whole history back and then forward again checks every intermediate state, not
    // only the last one.
    while (main->getUndoManager().canUndo())
    {
        ASSERT_TRUE(main->getUndoManager().undo());
        expectWholeFiles(cd());
    }
    while (main->getUndoManager().canRedo())
    {
        ASSERT_TRUE(main->getUndoManager().redo());
        expectWholeFiles(cd());
    }
}

TEST_F(TrackOperationsTest, TotalLengthLabel)
{
    // At 75 frames a second, 9150 frames are 122 seconds: 2 minutes, 2 seconds and 0 frames.
    main->setTotalLength(CDDuration(9150));
    EXPECT_EQ(main->totalLengthLabel->getText(), "02:02:00");
}

TEST_F(TrackOperationsTest, ActionsRefreshWhatTheyChanged)
{
    ASSERT_TRUE(import({ tone("a.wav", 50001) }));

    // A disc string change refreshes the disc fields only.
    cd().items[0]->length = 1000;  // the table would show a new total after a renumbering
    cd().items[0]->leftoverSamples = 0;
    const juce::String total = main->totalLengthLabel->getText();
    main->perform(new DiscCDTextStringChangeAction(&cd().mcn, cd().mcn, "1234567890128", main.get()),
                  "Change disc MCN", true);
    EXPECT_EQ(main->mcnEditor->getText(), "1234567890128");
    EXPECT_EQ(main->totalLengthLabel->getText(), total);
    ASSERT_TRUE(main->getUndoManager().undo());
    EXPECT_EQ(cd().mcn, "");
    EXPECT_EQ(main->mcnEditor->getText(), "");

    // A row change renumbers, but leaves the disc fields alone.
    cd().discTitle = "not shown yet";
    IndexItem after = *cd().items[0];
    after.title = "x";
    prompter.acknowledge();  // the rebuilt playlist finds the file shorter than the row's new length
    // The row action renumbers, so the total follows the row's new length of 1000 frames, while
    // the title editor still does not show the disc title set above.
    main->perform(new IndexItemChangeAction(cd().items[0], *cd().items[0], after, main.get()), "Change", true);
    EXPECT_EQ(cd().items[0]->title, "x");
    EXPECT_EQ(main->titleEditor->getText(), "");
    EXPECT_EQ(main->totalLengthLabel->getText(), CDDuration(150 + 10 + 1000).toString());
}

TEST(RowTiming, KeepSamplesMatchesCopiesByFileAndOffset)
{
    // Builds an index-1 row of a file under "/x" with the given length in frames and leftover
    // samples.
    auto row = [](const char* name, int length, int leftover) {
        auto r = makeIndexItem();
        r->fileDir = "/x";
        r->fileName = name;
        r->length = length;
        r->leftoverSamples = leftover;
        r->index = 1;
        return r;
    };
    // a plays 100*588+300, b plays 200*588+100-300, c plays 50*588-100
    IndexItemList before { row("a", 100, 300), row("b", 200, 100), row("c", 50, 0) };
    const auto counts = RowTiming::sampleCounts(before);
    // The copies are reordered without b; keepSamples must give each of them again the sample
    // count its original played.
    IndexItemList after { copyIndexItem(*before[2]), copyIndexItem(*before[0]) };  // c then a
    RowTiming::keepSamples(before, after);
    const auto now = RowTiming::sampleCounts(after);
    EXPECT_EQ(now[0], counts[2]);
    EXPECT_EQ(now[1], counts[0]);
    EXPECT_EQ(before[0]->length.getTimeInFrames(), 100);  // the old rows are untouched
}
