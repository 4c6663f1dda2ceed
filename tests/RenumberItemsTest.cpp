/*
 * Checks CustomGridModel::renumberItems against a table of row lists: each case builds a CDItem
 * from plain input rows, renumbers it in place, and compares every row's track, index and start
 * frame, the lead-out and final lead-out starts and the returned total. Two more tests cover a
 * project with no rows, where the lead-outs return to 0, and a project with a data session, whose
 * lead-in, rows and lead-outs are placed after the audio lead-out.
 */
#include <gtest/gtest.h>

#include "editor/CustomGridModel.h"

namespace
{
// One row as fed in; makeRow copies each field into a fresh index item, with leftover going to
// leftoverSamples.
struct In
{
    int track, index, indexOffset, length, leftover;
};
// What renumbering must leave on a row; start is in frames.
struct Out
{
    int track, index, start;
};
struct Case
{
    const char* what;
    std::vector<In> rows;
    std::vector<Out> expected;
    // Expected start frame of both the lead-out and the final lead-out, which is also the total
    // that renumberItems returns.
    int leadOut;
};

// Sets only the input fields; start is left for renumberItems to fill in.
IndexItemPtr makeRow(const In& in)
{
    auto r = makeIndexItem();
    r->track = in.track;
    r->index = in.index;
    r->indexOffset = in.indexOffset;
    r->length = in.length;
    r->leftoverSamples = in.leftover;
    return r;
}
}

TEST(RenumberItems, RulesTable)
{
    // The first case shows the placing rule the table follows: the first row starts at 150 and
    // each row moves the next by its length plus its indexOffset, so 150+1000+10 = 1160, 1160+150
    // = 1310, and 1310+2000+10 = 3320 for the lead-out. Leftover samples on the last row add one
    // frame to the lead-out (250 becomes 251, for 1 and for 587 samples), while leftover on an
    // earlier row moves nothing (250+150 = 400).
    const Case cases[] = {
        { "two tracks with a pause row", { { 1, 1, 10, 1000, 0 }, { 2, 0, 0, 150, 0 }, { 2, 1, 10, 2000, 0 } },
          { { 1, 1, 150 }, { 2, 0, 1160 }, { 2, 1, 1310 } }, 3320 },
        { "C3 then C2: track numbers close up", { { 1, 1, 0, 100, 0 }, { 3, 1, 0, 100, 0 }, { 3, 1, 0, 100, 0 } },
          { { 1, 1, 150 }, { 2, 1, 250 }, { 3, 1, 350 } }, 450 },
        { "B1: duplicate index-1 rows get consecutive tracks", { { 1, 1, 0, 100, 0 }, { 2, 1, 0, 100, 0 }, { 2, 1, 0, 100, 0 } },
          { { 1, 1, 150 }, { 2, 1, 250 }, { 3, 1, 350 } }, 450 },
        { "B4 then A2: lagging rows are pulled forward", { { 1, 1, 0, 100, 0 }, { 1, 0, 0, 100, 0 }, { 1, 1, 0, 100, 0 } },
          { { 1, 1, 150 }, { 2, 0, 250 }, { 2, 1, 350 } }, 450 },
        { "A1", { { 1, 1, 0, 100, 0 }, { 2, 1, 0, 100, 0 }, { 1, 1, 0, 100, 0 } },
          { { 1, 1, 150 }, { 2, 1, 250 }, { 3, 1, 350 } }, 450 },
        { "B5 closes the index up",
          { { 1, 1, 0, 10, 0 }, { 2, 0, 0, 10, 0 }, { 2, 1, 0, 10, 0 }, { 2, 5, 0, 10, 0 } },
          { { 1, 1, 150 }, { 2, 0, 160 }, { 2, 1, 170 }, { 2, 2, 180 } }, 190 },
        { "A3", { { 1, 1, 0, 10, 0 }, { 2, 0, 0, 10, 0 }, { 2, 1, 0, 10, 0 }, { 2, 2, 0, 10, 0 }, { 1, 1, 0, 10, 0 } },
          { { 1, 1, 150 }, { 2, 0, 160 }, { 2, 1, 170 }, { 2, 2, 180 }, { 3, 0, 190 } }, 200 },
        { "C1 keeps a high index", { { 1, 1, 0, 10, 0 }, { 5, 3, 0, 10, 0 } }, { { 1, 1, 150 }, { 1, 3, 160 } }, 170 },
        { "B2: a first pause row stays on track 1", { { 1, 0, 0, 10, 0 }, { 1, 1, 0, 10, 0 } },
          { { 1, 0, 150 }, { 1, 1, 160 } }, 170 },
        { "C2: track 1 deleted, track 2 starts with a pause row", { { 2, 0, 0, 150, 0 }, { 2, 1, 10, 100, 0 } },
          { { 2, 0, 150 }, { 2, 1, 300 } }, 410 },
        { "padded last row moves the lead-out", { { 1, 1, 0, 100, 1 } }, { { 1, 1, 150 } }, 251 },
        { "587 leftover samples", { { 1, 1, 0, 100, 587 } }, { { 1, 1, 150 } }, 251 },
        { "leftover only inside the list", { { 1, 1, 0, 100, 300 }, { 2, 0, 0, 150, 0 } }, { { 1, 1, 150 }, { 2, 0, 250 } },
          400 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CDItem cd;
        for (const auto& in : c.rows)
            cd.items.add(makeRow(in));
        // The CDItem is changed in place; the returned total is checked against the same lead-out
        // frame.
        const CDDuration total = CustomGridModel::renumberItems(cd);
        // Stops this case before rows are indexed if the row count differs.
        ASSERT_EQ((size_t) cd.items.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(cd.items[(int) i]->track, c.expected[i].track);
            EXPECT_EQ(cd.items[(int) i]->index, c.expected[i].index);
            EXPECT_EQ(cd.items[(int) i]->start.getTimeInFrames(), c.expected[i].start);
        }
        EXPECT_EQ(cd.leadOutItem->start.getTimeInFrames(), c.leadOut);
        EXPECT_EQ(cd.finalLeadOutItem->start.getTimeInFrames(), c.leadOut);
        EXPECT_EQ(total.getTimeInFrames(), c.leadOut);
        // The pregap item stays at 0 in every case.
        EXPECT_EQ(cd.pregapItem->start.getTimeInFrames(), 0);
    }
}

// With no rows, each lead-out start goes back to 0 whatever it held, while the lead-in keeps its
// own start.
TEST(RenumberItems, EmptyProjectClearsTheLeadOuts)
{
    CDItem cd;
    cd.leadOutItem->start = 99;
    cd.dataLeadOutItem->start = 99;
    cd.finalLeadOutItem->start = 99;
    cd.leadInItem->start = 42;
    EXPECT_EQ(CustomGridModel::renumberItems(cd).getTimeInFrames(), 0);
    EXPECT_EQ(cd.leadOutItem->start.getTimeInFrames(), 0);
    EXPECT_EQ(cd.dataLeadOutItem->start.getTimeInFrames(), 0);
    EXPECT_EQ(cd.finalLeadOutItem->start.getTimeInFrames(), 0);
    EXPECT_EQ(cd.leadInItem->start.getTimeInFrames(), 42);
    EXPECT_EQ(CDDuration(0).toString(), "00:00:00");
}

TEST(RenumberItems, DataSession)
{
    CDItem cd;
    cd.items.add(makeRow({ 1, 1, 0, 1000, 0 }));
    cd.items.add(makeRow({ 2, 0, 0, 150, 0 }));
    cd.items.add(makeRow({ 2, 1, 0, 1000, 0 }));
    cd.leadOutItem->length = 6750;
    cd.dataLeadInItem->length = 4500;
    cd.dataLeadOutItem->length = 6750;
    cd.dataItems.add(makeRow({ 9, 0, 0, 150, 0 }));
    cd.dataItems.add(makeRow({ 9, 1, 5, 300, 0 }));

    // The audio ends at 150+1000+150+1000 = 2300; adding the audio lead-out 6750, the data lead-in
    // 4500, both data rows and the data lead-out 6750 gives 20750, the same frame as the final
    // lead-out.
    EXPECT_EQ(CustomGridModel::renumberItems(cd).getTimeInFrames(), 2300 + 6750 + 4500 + 150 + 300 + 6750);
    EXPECT_EQ(cd.leadOutItem->start.getTimeInFrames(), 2300);
    EXPECT_EQ(cd.dataLeadInItem->start.getTimeInFrames(), 9050);
    EXPECT_EQ(cd.dataItems[0]->start.getTimeInFrames(), 13550);
    EXPECT_EQ(cd.dataItems[1]->start.getTimeInFrames(), 13700);
    // Data rows take the track number after the last audio track, here 3, whatever number they
    // had.
    EXPECT_EQ(cd.dataItems[0]->track, 3);
    EXPECT_EQ(cd.dataItems[1]->track, 3);
    EXPECT_EQ(cd.dataItems[1]->index, 1);
    // The data lead-out follows the last data row without its index offset.
    EXPECT_EQ(cd.dataLeadOutItem->start.getTimeInFrames(), 13700 + 300);
    EXPECT_EQ(cd.finalLeadOutItem->start.getTimeInFrames(), 14000 + 6750);
}
