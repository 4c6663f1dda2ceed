// The copy's layout rules without a drive: codes from the disc, the check of
// a track list, the rows made from it and their trimming after a stop.
#include <gtest/gtest.h>

#include "model/CDItem.h"
#include "recorder/CopyLayout.h"

namespace
{
using Track = CopyLayout::Track;

// Joins one "(track,index,offset,length,isrc) " group per row in item order, each followed by a
// space, so every expected string ends in a space and a project with no rows gives "".
std::string describe(const CDItem& cd)
{
    std::string s;
    for (const auto& r : cd.items)
        s += juce::String::formatted("(%d,%d,%d,%d,%s) ", r->track, r->index, r->fileOffset.getTimeInFrames(),
                                     r->length.getTimeInFrames(), r->isrc.toRawUTF8())
                 .toStdString();
    return s;
}
} // namespace

TEST(CopyLayoutTest, CodesFromTheDisc)
{
    struct Case
    {
        const char* in;
        const char* isrc;
        const char* mcn;
    };
    // Each input is read both ways. Surrounding spaces are dropped and letters are uppercased.
    // Twelve or thirteen zeros give neither code. A thirteen-digit input is a whole MCN and an
    // ISRC of its first twelve characters, and a letter among the thirteen keeps the ISRC but
    // loses the MCN.
    const std::vector<Case> cases = {
        { "usabc2400001", "USABC2400001", "" },
        { "  USABC2400001  ", "USABC2400001", "" },
        { "000000000000", "", "" },
        { "0000000000000", "", "" },
        { "4006381333931", "400638133393", "4006381333931" },
        { " 4006381333931 ", "400638133393", "4006381333931" },
        { "40063813339x1", "40063813339X", "" },
        { "", "", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(CopyLayout::cleanISRC(c.in), c.isrc);
        EXPECT_EQ(CopyLayout::cleanMCN(c.in), c.mcn);
    }
}

TEST(CopyLayoutTest, RowsOfLayouts)
{
    struct Case
    {
        const char* name;
        std::vector<Track> tracks;
        std::string rows;
        const char* pregapIsrc;
    };
    // As the rows show, each Track reads as start, index 1, exclusive end, further index points
    // and ISRC. In the pregap case track 2 starts at 500 with index 1 at 650, so an index 0 row of
    // 650 - 500 = 150 frames comes first. Track 1's ISRC goes to the pregap item, not its row. A
    // later track's ISRC sits on its first row.
    const std::vector<Case> cases = {
        { "no pregaps",
          { { 0, 0, 400, {}, "USABC2400001" }, { 400, 400, 700, {}, "USABC2400002" }, { 700, 700, 1050, {}, "" } },
          "(1,1,0,400,) (2,1,400,300,USABC2400002) (3,1,700,350,) ", "USABC2400001" },
        { "a 2-second pregap",
          { { 0, 0, 500, {}, "USABC2400001" }, { 500, 650, 1000, {}, "USABC2400002" } },
          "(1,1,0,500,) (2,0,500,150,USABC2400002) (2,1,650,350,) ", "USABC2400001" },
        { "index points 2 and 3 at 3000 and 4500 of a 6000-frame track",
          { { 0, 0, 6000, { 3000, 4500 }, "USABC2400001" } },
          "(1,1,0,3000,) (1,2,3000,1500,) (1,3,4500,1500,) ", "USABC2400001" },
        { "track 1 with a pause stored before index 1",
          { { 0, 150, 450, {}, "USABC2400001" } },
          "(1,0,0,150,) (1,1,150,300,) ", "USABC2400001" },
        { "no tracks", {}, "", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CDItem cd;
        cd.reset();
        // Using audioEnd of the tracks as the lead-out must pass the check for every case, the
        // empty list included.
        EXPECT_EQ(CopyLayout::check(c.tracks, CopyLayout::audioEnd(c.tracks)), "");
        CopyLayout::addRows(c.tracks, "/tmp/copy", "audio.wav", cd);
        EXPECT_EQ(describe(cd), c.rows);
        EXPECT_EQ(cd.pregapItem->isrc, c.pregapIsrc);
        for (const auto& r : cd.items)
        {
            EXPECT_EQ(r->fileDir, "/tmp/copy");
            EXPECT_EQ(r->fileName, "audio.wav");
            // Every row points into the one copied file and keeps an indexOffset of 0.
            EXPECT_EQ(r->indexOffset, 0);
        }
    }
}

TEST(CopyLayoutTest, LayoutsTheRowsCannotStandFor)
{
    struct Case
    {
        std::vector<Track> tracks;
        int leadOut;
        const char* problem;
    };
    // Index 1 must lie from the track's start to before its end, so -1 and 600 fail. Each track
    // must start exactly where the one before ends, and no end may pass the lead-out. Extra index
    // points are numbered from 2, and each must lie after the point before it and before the end.
    // So 0, 300, a repeat and a value near the int limit all fail.
    const std::vector<Case> cases = {
        { { { 0, 0, 300 }, { 300, 300, 600 } }, 600, "" },
        { { { 0, 0, 300 }, { 300, 300, 600 } }, -1, "" },
        { { { 0, 0, 300 }, { 300, -1, 600 } }, 600, "Track 2 has no index 1 inside the track." },
        { { { 0, 0, 300 }, { 300, 600, 600 } }, 600, "Track 2 has no index 1 inside the track." },
        { { { 0, 0, 300 }, { 200, 300, 600 } }, 600, "Track 2 overlaps track 1." },
        { { { 0, 0, 300 }, { 310, 310, 600 } }, 600, "Track 2 does not start where track 1 ends." },
        { { { 0, 0, 300 }, { 300, 300, 605 } }, 600, "Track 2 ends past the lead-out of the disc." },
        { { { 0, 0, 300, { 300 } } }, 300, "Index point 2 of track 1 lies outside the track." },
        { { { 0, 0, 300, { 0 } } }, 300, "Index point 2 of track 1 lies outside the track." },
        { { { 0, 0, 300, { 100, 100 } } }, 300, "Index point 3 of track 1 lies outside the track." },
        { { { 0, 0, 300, { 100, 2147483600 } } }, 300, "Index point 3 of track 1 lies outside the track." },
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(CopyLayout::check(cases[i].tracks, cases[i].leadOut), cases[i].problem);
    }
}

// A stopped copy keeps the rows of the audio it wrote, and no more.
TEST(CopyLayoutTest, TrimmingToTheAudioWritten)
{
    // Track 2's index points count from its index 1, so its index 2 and 3 rows start at 650 + 3000
    // = 3650 and 650 + 4500 = 5150.
    const std::vector<Track> tracks = { { 0, 0, 500, {}, "USABC2400001" },
                                        { 500, 650, 6650, { 3000, 4500 }, "USABC2400002" } };
    struct Case
    {
        int frames;
        std::string rows;
    };
    // A row starting before the frame count is cut to end there (3650 + 350 = 4000), and one
    // starting at or past it goes. At 600, track 2's pause row from 500 goes too, because its
    // index 1 at 650 was not reached.
    const std::vector<Case> cases = {
        { 6650, "(1,1,0,500,) (2,0,500,150,USABC2400002) (2,1,650,3000,) (2,2,3650,1500,) (2,3,5150,1500,) " },
        { 4000, "(1,1,0,500,) (2,0,500,150,USABC2400002) (2,1,650,3000,) (2,2,3650,350,) " },
        { 3650, "(1,1,0,500,) (2,0,500,150,USABC2400002) (2,1,650,3000,) " },
        { 600, "(1,1,0,500,) " },  // the pause of a track that was not reached goes too
        { 26, "(1,1,0,26,) " },
        { 0, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.frames);
        CDItem cd;
        cd.reset();
        CopyLayout::addRows(tracks, "/tmp/copy", "audio.wav", cd);
        // trimRows returns how many rows remain.
        const int left = CopyLayout::trimRows(cd, c.frames);
        EXPECT_EQ(left, cd.items.size());
        EXPECT_EQ(describe(cd), c.rows);
    }
}
