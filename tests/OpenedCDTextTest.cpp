#include <gtest/gtest.h>

#include "editor/CustomGridModel.h"
#include "model/CDItem.h"
#include "model/CDTextFile.h"
#include "model/DiscCDTextStringChangeAction.h"
#include "model/IndexItemChangeAction.h"
#include "model/OpenedCDText.h"
#include "support/ProjectRows.h"
#include "support/TestEnvironment.h"

namespace
{
struct OpenedCDTextTest : ::testing::Test
{
    CDItem cd;
    OpenedCDText opened;
    juce::MemoryBlock stream;
    juce::UndoManager undo;

    void SetUp() override
    {
        cd.reset();
        ProjectRows::threeTracks(cd);
        cd.discTitle = "Album";
        cd.discPerformer = "Band";
        cd.items[0]->title = "One";
        cd.items[0]->isrc = "DEA123400001";
        const auto file = TestEnvironment::freshFolder("opened-cdtext").getChildFile("CDTEXT.BIN");
        juce::String error;
        ASSERT_TRUE(CDTextFile::write(cd, file, error)) << error;
        ASSERT_TRUE(file.loadFileAsData(stream));
        opened.open(stream, cd);
    }

    void perform(juce::UndoableAction* action)
    {
        undo.beginNewTransaction();
        undo.perform(action);
    }
};
}

// The opened stream goes out while the project's CD-TEXT is the opened one;
// an edit of a disc or track text, through the change actions, stops that;
// undoing back to the opened texts brings it back. ISRCs and the MCN count
// only when the stream carries UPC/ISRC packs (this one does not).
TEST_F(OpenedCDTextTest, KeptWhileTheTextsAreTheOpenedOnes)
{
    ASSERT_TRUE(opened.matches(cd));
    EXPECT_TRUE(opened.streamFor(cd) == stream);
    EXPECT_EQ(opened.dropMessage(cd), "");

    perform(new DiscCDTextStringChangeAction(&cd.discTitle, cd.discTitle, "Album (edited)", nullptr));
    EXPECT_FALSE(opened.matches(cd));
    EXPECT_TRUE(opened.streamFor(cd).isEmpty());
    EXPECT_TRUE(opened.dropMessage(cd).contains("block 0 (English")) << opened.dropMessage(cd);
    undo.undo();
    EXPECT_TRUE(opened.matches(cd));

    IndexItem after = *cd.items[0];
    after.performer = "Guest";
    perform(new IndexItemChangeAction(cd.items[0], *cd.items[0], after, nullptr));
    EXPECT_FALSE(opened.matches(cd));
    undo.undo();
    EXPECT_TRUE(opened.matches(cd));

    // The same text typed again is no edit.
    perform(new DiscCDTextStringChangeAction(&cd.discPerformer, cd.discPerformer, "Band", nullptr));
    EXPECT_TRUE(opened.matches(cd));

    cd.items.getLast()->isrc = "DEA123400009";
    cd.mcn = "4006381333931";
    EXPECT_TRUE(opened.matches(cd));

    cd.language = 8;
    EXPECT_FALSE(opened.matches(cd));
    cd.language = 9;

    opened.forget();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(opened.streamFor(cd).isEmpty());
    EXPECT_EQ(opened.dropMessage(cd), "");
}

// A stream with UPC/ISRC packs: a changed code makes it out of date.
TEST_F(OpenedCDTextTest, CodesCountWhenTheStreamCarriesThem)
{
    uint8_t pack[18] = { 0x8E, 0, 0, 0 };
    juce::MemoryBlock withCode(pack, sizeof pack);
    withCode.append(stream.getData(), stream.getSize());
    opened.open(withCode, cd);
    EXPECT_TRUE(opened.matches(cd));
    cd.items.getLast()->isrc = "DEA123400009";
    EXPECT_FALSE(opened.matches(cd));
}

// A set without CD-TEXT: nothing is kept, nothing dropped.
TEST_F(OpenedCDTextTest, NoStreamNoRule)
{
    opened.open({}, cd);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(opened.matches(cd));
    EXPECT_EQ(opened.dropMessage(cd), "");
}
