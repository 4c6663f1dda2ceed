/*
 * Checks the project's row list, where the pregap row lives apart from items yet answers at
 * position 0, so position n reaches items[n - 1]. The tests cover clamping of out-of-range
 * positions, copying into the fixed pregap row instead of replacing it, insertion and removal,
 * rows shared with other holders, reset, padding of the last row, per-track titles and codes, and
 * the CD-TEXT language and genre names.
 */
#include <gtest/gtest.h>

#include "model/CDItem.h"

namespace
{
IndexItemPtr row(int track, int index, const juce::String& isrc = {})
{
    auto r = makeIndexItem();
    r->track = track;
    r->index = index;
    r->isrc = isrc;
    return r;
}

struct ThreeRows : ::testing::Test
{
    CDItem cd;
    // Positions 1 to 3 hold track 1's index-1 row, track 2's index-0 row and track 2's index-1
    // row, so getItemSize() is 4.
    IndexItemPtr r1 = row(1, 1), r2 = row(2, 0), r3 = row(2, 1);
    void SetUp() override
    {
        cd.items.add(r1);
        cd.items.add(r2);
        cd.items.add(r3);
    }
};
}

TEST(CDItem, NewProject)
{
    CDItem cd;
    EXPECT_EQ(cd.getItemSize(), 1);
    EXPECT_EQ(cd.getItem(0), cd.pregapItem);
    // Any negative position answers with the pregap row; past the end, a list without rows gives
    // nullptr.
    EXPECT_EQ(cd.getItem(-3), cd.pregapItem);
    EXPECT_EQ(cd.pregapItem->track, 1);
    EXPECT_EQ(cd.pregapItem->index, 0);
    EXPECT_EQ(cd.pregapItem->length.getTimeInFrames(), 150);
    EXPECT_EQ(cd.getItem(1), nullptr);
    EXPECT_EQ(cd.getNextItem(0), nullptr);
    EXPECT_EQ(cd.getPreviousItem(1), cd.pregapItem);
    EXPECT_EQ(cd.getPreviousItem(2), nullptr);
    EXPECT_FALSE(cd.lastItemPadded());
    EXPECT_EQ(cd.language, 0);
    for (auto* fixed : { &cd.leadInItem, &cd.leadOutItem, &cd.dataLeadInItem, &cd.dataLeadOutItem, &cd.finalLeadOutItem })
    {
        ASSERT_NE(*fixed, nullptr);
        EXPECT_EQ((*fixed)->length.getTimeInFrames(), 0);
    }
}

TEST_F(ThreeRows, PositionAccessors)
{
    EXPECT_EQ(cd.getItemSize(), 4);
    // With rows present, a position past the end clamps to the last row: 7 and 9 both reach r3.
    EXPECT_EQ(cd.getItem(7), r3);
    EXPECT_EQ(cd.getPreviousItem(9), r3);
    EXPECT_EQ(cd.getNextItem(3), nullptr);
    EXPECT_EQ(cd.getNextItem(-1), r1);
    EXPECT_EQ(cd.getPreviousItem(3), r2);
    EXPECT_EQ(cd.getNextItem(1), r2);
}

TEST_F(ThreeRows, SetItemKeepsPregapRowAndClampsToLast)
{
    auto pregap = cd.pregapItem;
    // Position 0 copies the row's fields into the existing pregap object instead of replacing it,
    // yet its track number stays 1.
    cd.setItem(0, row(9, 9, "GBAAA0000001"));
    EXPECT_EQ(cd.pregapItem, pregap);
    EXPECT_EQ(cd.pregapItem->isrc, "GBAAA0000001");
    EXPECT_EQ(cd.pregapItem->track, 1);

    auto replacement = row(5, 5);
    cd.setItem(5, replacement);
    EXPECT_EQ(cd.getItem(3), replacement);
    EXPECT_EQ(cd.getItemSize(), 4);

    CDItem empty;
    empty.setItem(5, replacement);
    EXPECT_EQ(empty.getItemSize(), 1);
}

TEST_F(ThreeRows, InsertAndRemove)
{
    auto a = row(7, 1), b = row(8, 1), c = row(9, 1);
    // A negative position inserts right after the pregap row, at position 1; a position of 99
    // appends.
    cd.insertItem(-2, a);
    EXPECT_EQ(cd.getItem(1), a);
    cd.insertItem(3, b);  // four rows now: a r1 b r2 r3
    EXPECT_EQ(cd.getItem(3), b);
    EXPECT_EQ(cd.getItem(4), r2);
    cd.insertItem(99, c);
    EXPECT_EQ(cd.getItem(cd.getItemSize() - 1), c);

    // The pregap row cannot be removed, and a position equal to the size is out of range; both
    // return nullptr.
    EXPECT_EQ(cd.removeItem(0), nullptr);
    EXPECT_EQ(cd.removeItem(cd.getItemSize()), nullptr);
    EXPECT_EQ(cd.removeItem(1), a);
    EXPECT_EQ(cd.getItem(0), cd.pregapItem);
}

TEST_F(ThreeRows, NextAndPreviousSetters)
{
    auto x = row(4, 1, "USAAA0000004");
    // The row before position 1 is the pregap row, so setPreviousItem writes into it as setItem(0)
    // does.
    cd.setPreviousItem(1, x);
    EXPECT_EQ(cd.pregapItem->isrc, "USAAA0000004");
    cd.setPreviousItem(3, x);
    EXPECT_EQ(cd.getItem(2), x);
    auto y = row(5, 1);
    cd.setPreviousItem(9, y);  // past the end: appended
    EXPECT_EQ(cd.getItem(cd.getItemSize() - 1), y);
    auto z = row(6, 1);
    cd.setNextItem(0, z);
    EXPECT_EQ(cd.getItem(1), z);
}

TEST(CDItem, RowSurvivesWhileSharedElsewhere)
{
    CDItem cd;
    std::weak_ptr<IndexItem> watch;
    IndexItemList heldByUndo;
    {
        auto r = row(1, 1);
        r->title = "kept";
        watch = r;
        cd.items.add(r);
        heldByUndo.add(r);
    }
    // Rows are shared pointers: removal and reset drop only the project's hold, so a row kept
    // elsewhere lives until its last holder lets go.
    cd.removeItem(1);
    cd.reset();
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(watch.lock()->title, "kept");
    heldByUndo.clear();
    EXPECT_TRUE(watch.expired());
}

TEST(CDItem, ResetReplacesFixedRowsAndSetsEnglish)
{
    CDItem cd;
    auto oldPregap = cd.pregapItem;
    cd.discTitle = "x";
    cd.genre = 3;
    cd.mcn = "0000000000000";
    cd.items.add(row(1, 1));
    cd.reset();
    EXPECT_NE(cd.pregapItem, oldPregap);
    EXPECT_EQ(cd.pregapItem->length.getTimeInFrames(), 150);
    // Reset sets language 9 (English), unlike a new project, whose language is 0.
    EXPECT_EQ(cd.language, 9);
    EXPECT_EQ(cd.genre, 0);
    EXPECT_TRUE(cd.discTitle.isEmpty());
    EXPECT_TRUE(cd.mcn.isEmpty());
    EXPECT_EQ(cd.getItemSize(), 1);
}

TEST(CDItem, LastItemPadded)
{
    // Any leftover sample count above zero marks the last row as padded; 587 is one below the 588
    // samples of a frame at 44.1 kHz.
    for (auto [left, padded] : { std::pair { 0, false }, { 1, true }, { 587, true } })
    {
        CDItem cd;
        auto r = row(1, 1);
        r->leftoverSamples = left;
        cd.items.add(r);
        EXPECT_EQ(cd.lastItemPadded(), padded) << left;
    }
}

TEST(CDItem, TrackStringsAndCodes)
{
    CDItem cd;
    cd.discTitle = "Disc";
    cd.mcn = "1234567890128";
    cd.pregapItem->isrc = "GBAAA2400001";
    auto t1 = row(1, 1);
    t1->title = "One";
    auto p2 = row(2, 0, "GBAAA2400002");
    auto t2 = row(2, 1);
    t2->title = "Two";
    cd.items.add(t1);
    cd.items.add(p2);
    cd.items.add(t2);

    // Title 0 is the disc's and title n is track n's index-1 row; ISRC 0 is the MCN and ISRC n
    // comes from track n's first row, the pregap row for track 1 and the index-0 row for track 2.
    EXPECT_EQ(cd.getTitle(0), "Disc");
    EXPECT_EQ(cd.getTitle(1), "One");
    EXPECT_EQ(cd.getTitle(2), "Two");
    EXPECT_EQ(cd.getTitle(3), "");
    EXPECT_EQ(cd.getTitle(-1), "");
    EXPECT_EQ(cd.getISRC(0), "1234567890128");
    EXPECT_EQ(cd.getISRC(1), "GBAAA2400001");
    EXPECT_EQ(cd.getISRC(2), "GBAAA2400002");
    EXPECT_EQ(cd.getISRC(3), "");
}

TEST(CharacterTests, Latin1AndAscii)
{
    EXPECT_TRUE(isLatin1Char(32));
    EXPECT_TRUE(isLatin1Char(126));
    // Codes 127 to 159 are not Latin-1 text, nor are those below 32 or above 255.
    for (wchar_t c = 127; c <= 159; ++c)
        EXPECT_FALSE(isLatin1Char(c)) << (int) c;
    EXPECT_TRUE(isLatin1Char(160));
    EXPECT_TRUE(isLatin1Char(255));
    EXPECT_FALSE(isLatin1Char(256));
    EXPECT_FALSE(isLatin1Char(31));
    EXPECT_FALSE(isASCIIChar(127));
    EXPECT_FALSE(isASCIIChar(160));
    EXPECT_TRUE(isASCIIChar('A'));
}

TEST(CDTextNames, LanguagesAndGenres)
{
    struct Case { int code; const char* name; };
    const Case languages[] = { { 0x00, "Not used" }, { 0x09, "English" }, { 0x21, "Portugese" },
                               { 0x2C, "Reserved" }, { 0x44, "Reserved" }, { 0x45, "Zulu" },
                               { 0x50, "Sranan_tongo" }, { 0x7F, "Amharic" }, { 0x80, "" }, { -1, "" } };
    for (const auto& c : languages)
        EXPECT_EQ(CDItem::getLanguageText(c.code), juce::String(c.name)) << c.code;
    // Every code from 0 to 127 has a name; 0x80 and negative codes give empty text.
    for (int code = 0; code < 128; ++code)
        EXPECT_TRUE(CDItem::getLanguageText(code).isNotEmpty()) << code;

    const Case genres[] = { { 0, "Not used" }, { 1, "Not defined" }, { 4, "Childrens Music" }, { 21, "RAP" },
                            { 24, "Rhythm & Blues" }, { 28, "World Music" }, { 29, "Reserved" }, { 30, "" }, { -1, "" } };
    for (const auto& c : genres)
        EXPECT_EQ(CDItem::getGenreText(c.code), juce::String(c.name)) << c.code;
}
