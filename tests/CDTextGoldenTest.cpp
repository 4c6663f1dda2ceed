// The CD-TEXT bytes the program writes, pinned: a multi-track project's
// CDTEXT.BIN and the lead-in packs the recorder gets for the same texts,
// compared with bytes stored here, which were made by the program and read
// back by libcdio and libburn. A change of either is a change of the discs
// customers press.
#include <cdio/cdtext.h>

#include <gtest/gtest.h>

#include <libburn/libburn.h>

#include "disckit/CDText.h"
#include "disckit/CDTextEncoder.h"
#include "disckit/Library.h"
#include "model/CDItem.h"
#include "support/ProjectRows.h"
#include "support/TestEnvironment.h"

namespace
{
using Bytes = std::vector<uint8_t>;

juce::String hex(const Bytes& bytes)
{
    juce::String s;
    // A line break follows every 18th byte (i % 18 == 17), so a 36-byte input prints as two lines
    // of 36 lowercase hex digits each.
    for (size_t i = 0; i < bytes.size(); ++i)
        s << juce::String::toHexString(bytes[i]).paddedLeft('0', 2) << ((i % 18 == 17) ? "\n" : "");
    return s;
}

Bytes fromHex(const char* text)
{
    Bytes out;
    // Only digits and lowercase a to f survive, so newlines and spaces in the raw-string tables
    // are dropped. Uppercase hex would be dropped as well.
    const juce::String t = juce::String(text).retainCharacters("0123456789abcdef");
    // Digits are read in pairs. A lone digit left at the end is ignored, because i + 1 must still
    // be inside the string.
    for (int i = 0; i + 1 < t.length(); i += 2)
        out.push_back((uint8_t) t.substring(i, i + 2).getHexValue32());
    return out;
}

using ProjectRows::append;

// Four tracks, track 2 with a pause and an index point; every text field,
// empty strings between filled ones, a string across packs, one character
// outside ISO 8859-1, a disc identification, a genre and a language.
void goldenProject(CDItem& cd)
{
    cd.discTitle = "Golden Disc";
    cd.discPerformer = "The Ensemble";
    cd.discSongwriter = "Writers";
    cd.discComposer = "";
    // U+00E9 lies inside ISO 8859-1, unlike the songwriter character of track 2.
    cd.discArranger = "Arr. " + juce::String::charToString(0xE9);
    cd.discMessage = "Thanks to all";
    cd.discID = "GD-0001";
    // The first test expects libcdio to read these two numbers back as CDTEXT_GENRE_JAZZ and
    // CDTEXT_LANGUAGE_GERMAN.
    cd.genre = 14;
    cd.language = 8;
    auto t1 = append(cd, 1, 1);
    t1->title = "Opening";
    t1->performer = "Solo";
    t1->composer = "C. One";
    // This is the pause row of track 2, and it carries no text.
    append(cd, 2, 0);
    auto t2 = append(cd, 2, 1);
    t2->title = "A second title long enough to cross two packs";
    t2->songwriter = "SW " + juce::String::charToString(0x4E2D);
    t2->message = "M2";
    append(cd, 2, 2)->title = "";
    auto t3 = append(cd, 3, 1);
    t3->performer = "Trio";
    t3->arranger = "A3";
    auto t4 = append(cd, 4, 1);
    t4->title = "Coda";
    t4->performer = "Solo";
}

// The table has 21 rows of 18 bytes, followed by one trailing byte. That last byte is left out
// when the table is handed to libcdio.
const char* const goldenFile = R"(
80000000476f6c64656e20446973630013cc
800101004f70656e696e670041207365688a
80020204636f6e64207469746c65206cfcf0
8002030f6f6e6720656e6f7567682074f9ff
8002040f6f2063726f73732074776f207a86
8002050f7061636b730000436f6461003c9e
8100060054686520456e73656d626c65b8a3
8100070c00536f6c6f00005472696f006167
81040800536f6c6f00000000000000006978
820009005772697465727300005357209996
82020a033f00000000000000000000006221
83000b0000432e204f6e65000000000050b8
84000c004172722e20e9000000413300431a
84040d000000000000000000000000008141
85000e005468616e6b7320746f20616c0326
85000f0c6c00004d320000000000000027ee
8600100047442d3030303100000000000112
87001100000e4a617a7a000000000000d27f
8f001200000104000603020102020101129d
8f01130000000000000000031400000054b8
8f021400000000000800000000000000e6c5
00
)";

// The table has 27 rows of 18 bytes and no trailing byte. Its first seventeen rows match
// goldenFile row for row.
const char* const goldenLeadIn = R"(
80000000476f6c64656e20446973630013cc
800101004f70656e696e670041207365688a
80020204636f6e64207469746c65206cfcf0
8002030f6f6e6720656e6f7567682074f9ff
8002040f6f2063726f73732074776f207a86
8002050f7061636b730000436f6461003c9e
8100060054686520456e73656d626c65b8a3
8100070c00536f6c6f00005472696f006167
81040800536f6c6f00000000000000006978
820009005772697465727300005357209996
82020a033f00000000000000000000006221
83000b0000432e204f6e65000000000050b8
84000c004172722e20e9000000413300431a
84040d000000000000000000000000008141
85000e005468616e6b7320746f20616c0326
85000f0c6c00004d320000000000000027ee
8600100047442d3030303100000000000112
87001100000e0000000000000000000071fd
8e001200343030363338313333333933e093
8e00130c310055534142433234303030cce3
8e01140a303100555341424332343030a4c3
8e021509303032005553414243323430dad6
8e0316083030303300555341424332349561
8e0417073030303034000000000000007764
8f0018000001040006030201020201010f34
8f01190000000000000006031a00000066aa
8f021a0000000000080000000000000006c9
)";
} // namespace

TEST(CDTextGolden, CDTextFileOfAMultiTrackProject)
{
    CDItem cd;
    goldenProject(cd);
    const auto file = TestEnvironment::freshFolder("cdtext-golden").getChildFile("CDTEXT.BIN");
    // exportCDText must report success before the written file is read back.
    ASSERT_TRUE(cd.exportCDText(file.getFullPathName()));
    juce::MemoryBlock mb;
    ASSERT_TRUE(file.loadFileAsData(mb));
    const Bytes written((const uint8_t*) mb.getData(), (const uint8_t*) mb.getData() + mb.getSize());
    // Both sides go through hex(), so a mismatch is reported line by line.
    EXPECT_EQ(hex(written), hex(fromHex(goldenFile)));

    // libcdio reads the pinned bytes.
    const auto golden = fromHex(goldenFile);
    cdtext_t* t = cdtext_init();
    // libcdio takes a non-const pointer, hence the const_cast. The test treats a return of 0 as
    // success.
    ASSERT_EQ(cdtext_data_init(t, const_cast<uint8_t*>(golden.data()), golden.size() - 1), 0);
    // The four index-1 tracks of goldenProject come back as last track 4.
    EXPECT_EQ(cdtext_get_last_track(t), 4);
    EXPECT_STREQ(cdtext_get_const(t, CDTEXT_FIELD_TITLE, 2), "A second title long enough to cross two packs");
    // (libcdio drops empty strings, so it is not asked about the tracks after one.)
    EXPECT_STREQ(cdtext_get_const(t, CDTEXT_FIELD_DISCID, 0), "GD-0001");
    EXPECT_EQ(cdtext_get_genre(t), CDTEXT_GENRE_JAZZ);
    EXPECT_EQ(cdtext_get_language(t), CDTEXT_LANGUAGE_GERMAN);
    cdtext_destroy(t);
}

TEST(CDTextGolden, LeadInPacksOfTheSameTexts)
{
    using namespace disckit;
    // The object is used through its concrete CDText type. It is released only after build has
    // read it.
    auto* text = static_cast<CDText*>(Library::CreateCDText());
    text->SetCodePage(1);
    text->SetLanguage(8);
    CDItem cd;
    goldenProject(cd);
    const auto set = [text](int type, int track, const juce::String& value) {
        // The UTF-16 text of value is handed to SetItem reinterpreted as char16_t. value stays
        // alive for the whole call.
        const auto* p = value.toUTF16().getAddress();
        text->SetItem(type, track, reinterpret_cast<const char16_t*>(p));
    };
    // Track numbers count only rows with index 1. Rows (1,1), (2,0), (2,1), (2,2), (3,1), (4,1)
    // become tracks 1 to 4, so the pause and index-point rows add no text.
    int track = 1;
    for (const auto& row : cd.items)
        if (row->index == 1)
        {
            set(0x80, track, row->title);
            set(0x81, track, row->performer);
            set(0x82, track, row->songwriter);
            set(0x83, track, row->composer);
            set(0x84, track, row->arranger);
            set(0x85, track, row->message);
            set(0x8E, track, "USABC240000" + juce::String(track));
            ++track;
        }
    set(0x80, 0, cd.discTitle);
    set(0x81, 0, cd.discPerformer);
    set(0x82, 0, cd.discSongwriter);
    set(0x83, 0, cd.discComposer);
    set(0x84, 0, cd.discArranger);
    set(0x85, 0, cd.discMessage);
    set(0x86, 0, cd.discID);
    set(0x87, 0, juce::String(cd.genre));
    set(0x8E, 0, "4006381333931");
    std::vector<uint8_t> packs;
    std::string why;
    // On failure, build leaves a reason in why, which is printed with the assertion.
    ASSERT_TRUE(CDTextEncoder::build(*text, 4, packs, why)) << why;
    text->Release();
    EXPECT_EQ(hex(packs), hex(fromHex(goldenLeadIn)));

    // libburn's decoder reads the pinned bytes.
    burn::burn_initialize();
    // Messages are queued at every severity but never printed, so the test output stays quiet.
    burn::burn_msgs_set_severities(const_cast<char*>("ALL"), const_cast<char*>("NEVER"), const_cast<char*>("test: "));
    auto golden = fromHex(goldenLeadIn);
    char* sheet = nullptr;
    int charCode = 0;
    // The pack count is the byte count divided by 18. A result above 0 counts as success, with
    // sheet filled.
    ASSERT_GT(burn::burn_make_input_sheet_v07t(golden.data(), (int) golden.size() / 18, 0, 0, &sheet, &charCode, 0), 0);
    const std::string v07t(sheet);
    // The sheet is copied into v07t first, and only then freed.
    free(sheet);
    // Each expected line must occur somewhere in the sheet. On a miss, the whole sheet is printed.
    for (auto line : { "Album Title         = Golden Disc\n", "Track 02 Title      = A second title long enough to cross two packs\n",
                       "Track 03 Artist     = Trio\n", "ISRC 04             = USABC2400004\n",
                       "Last Track Number   = 4\n" })
        EXPECT_NE(v07t.find(line), std::string::npos) << line << "\n" << v07t;
}
