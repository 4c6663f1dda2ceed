// The CD-TEXT packs the recorders get, checked with libburn: its own pack
// builder makes the same bytes from the same items, its CRC check accepts
// them, and its decoder reads every item back.
#include <gtest/gtest.h>

#include <cstring>

#include <libburn/libburn.h>

#include "support/TestEnvironment.h"

#include "disckit/CDText.h"
#include "disckit/CDTextEncoder.h"
#include "disckit/KitText.h"
#include "disckit/Library.h"
#include "model/CDTextCodec.h"

using namespace disckit;

namespace
{
struct Item
{
    int type;
    int track;
    std::string text;
};

// Items with empty strings between filled ones, a genre with text, a
// disc identification and ISRCs, over three tracks.
const std::vector<Item> items = {
    { 0x80, 0, "Album" },         { 0x80, 1, "One" },       { 0x80, 2, "" },          { 0x80, 3, "Three, a longer title" },
    { 0x81, 0, "Band" },          { 0x81, 1, "" },          { 0x81, 2, "Guest" },     { 0x81, 3, "" },
    { 0x82, 0, "Writers" },       { 0x82, 1, "SW" },        { 0x82, 2, "" },          { 0x82, 3, "S2" },
    { 0x85, 0, "Message \xe9" },
    { 0x86, 0, "ID-0042" },
    { 0x8E, 0, "4006381333931" }, { 0x8E, 1, "USABC2400001" }, { 0x8E, 3, "USABC2400003" },
};

// Returns a new CDText with code page 1 and language 9 and every item of the list set; a non-null
// genre is added as item 0x87 on track 0. The caller owns it and must call Release.
CDText* makeText(const std::vector<Item>& list, const char16_t* genre)
{
    auto* t = static_cast<CDText*>(Library::CreateCDText());
    t->SetCodePage(1);
    t->SetLanguage(9);
    for (const auto& i : list)
    {
        // The test strings are Latin-1 bytes.
        std::u16string s;
        // Going through unsigned char widens each byte to one UTF-16 unit of the same value, so
        // 0xE9 becomes U+00E9 rather than a sign-extended negative char.
        for (unsigned char c : i.text)
            s.push_back(c);
        EXPECT_TRUE(t->SetItem(i.type, i.track, s.c_str()));
    }
    // The genre's SetItem result is not checked, because GenreAndCodePageRules passes texts like
    // "Rock" and judges them by build's result instead.
    if (genre != nullptr)
        t->SetItem(0x87, 0, genre);
    return t;
}

// Maps pack types to the attribute names libburn's setters take. Any other type, the genre among
// them, gives an empty name, so the genre is set by its number in libburnPacks.
const char* attributeName(int type)
{
    switch (type)
    {
        case 0x80: return "TITLE";
        case 0x81: return "PERFORMER";
        case 0x82: return "SONGWRITER";
        case 0x83: return "COMPOSER";
        case 0x84: return "ARRANGER";
        case 0x85: return "MESSAGE";
        case 0x86: return "DISCID";
        case 0x8E: return "UPC_ISRC";
    }
    return "";
}

// libburn's own packs for the same items.
std::vector<uint8_t> libburnPacks(const std::vector<Item>& list, int genreCode, const std::string& genreText)
{
    using namespace burn;
    burn_session* s = burn_session_create();
    std::vector<burn_track*> tracks;
    // Always three tracks, matching the highest track in the items list; an item for a higher
    // track would index past this vector.
    for (int i = 0; i < 3; ++i)
    {
        tracks.push_back(burn_track_create());
        burn_session_add_track(s, tracks.back(), BURN_POS_END);
    }
    for (const auto& i : list)
    {
        // Empty strings are not set in libburn at all. The pack comparison therefore expects the
        // encoder's packs for empty items to equal libburn's packs for unset ones.
        if (i.text.empty())
            continue;
        auto* payload = (unsigned char*) const_cast<char*>(i.text.c_str());
        if (i.track == 0)
            burn_session_set_cdtext(s, 0, 0, const_cast<char*>(attributeName(i.type)), payload, (int) i.text.size() + 1, 0);
        else
            burn_track_set_cdtext(tracks[(size_t) i.track - 1], 0, 0, const_cast<char*>(attributeName(i.type)), payload,
                                  (int) i.text.size() + 1, 0);
    }
    if (genreCode != 0)
    {
        // The genre payload is a big-endian two-byte code, then the text, then NUL; 17 with "Cool
        // Jazz" gives 0x00 0x11 'C' ... 'z' 0x00.
        std::vector<unsigned char> g { (unsigned char) (genreCode >> 8), (unsigned char) genreCode };
        g.insert(g.end(), genreText.begin(), genreText.end());
        g.push_back(0);
        burn_session_set_cdtext(s, 0, 0x87, nullptr, g.data(), (int) g.size(), 0);
    }
    int charCodes[8] = { 0, -1, -1, -1, -1, -1, -1, -1 }, copyrights[8] = { 0, -1, -1, -1, -1, -1, -1, -1 },
        languages[8] = { 9, -1, -1, -1, -1, -1, -1, -1 };
    burn_session_set_cdtext_par(s, charCodes, copyrights, languages, 0);
    unsigned char* packs = nullptr;
    int n = 0;
    // n receives the number of 18-byte packs, and the buffer is sized from it; libburn allocates
    // it, so it is released with free.
    EXPECT_GT(burn_cdtext_from_session(s, &packs, &n, 0), 0);
    std::vector<uint8_t> out(packs, packs + n * 18);
    free(packs);
    for (auto* t : tracks)
        burn_track_free(t);
    burn_session_free(s);
    return out;
}
} // namespace

TEST(DiscKitCDText, PacksMatchLibburnsOwnBuilderAndPassItsChecks)
{
    // libburn is initialised before any other call. Messages are queued at every severity and
    // never printed, so the test output stays clean.
    burn::burn_initialize();
    burn::burn_msgs_set_severities(const_cast<char*>("ALL"), const_cast<char*>("NEVER"), const_cast<char*>("test: "));

    // The genre text is the code followed by the text, the same genre libburnPacks is given as 17
    // and "Cool Jazz".
    auto* text = makeText(items, u"17 Cool Jazz");
    std::vector<uint8_t> packs;
    std::string why;
    ASSERT_TRUE(CDTextEncoder::build(*text, 3, packs, why)) << why;
    // The packs are already copied into the vector, so the text object can go right after build.
    text->Release();
    ASSERT_EQ(packs.size() % 18, 0u);

    const auto theirs = libburnPacks(items, 17, "Cool Jazz");
    EXPECT_EQ(packs.size(), theirs.size());
    // Packs are compared only over the shorter length, so a size difference still reports each
    // differing pack, with both versions printed in hex.
    for (size_t at = 0; at < std::min(packs.size(), theirs.size()); at += 18)
        if (! std::equal(packs.begin() + (long) at, packs.begin() + (long) at + 18, theirs.begin() + (long) at))
        {
            juce::String a, b;
            for (size_t i = at; i < at + 18; ++i)
            {
                a << juce::String::toHexString(packs[i]).paddedLeft('0', 2) << " ";
                b << juce::String::toHexString(theirs[i]).paddedLeft('0', 2) << " ";
            }
            ADD_FAILURE() << "pack " << at / 18 << "\nours   " << a << "\ntheirs " << b;
        }

    // libburn's CRC check (flag 0) takes them, through a pseudo-drive.
    burn::burn_drive_info* info = nullptr;
    // A "stdio:/dev/null" pseudo-drive gives a drive handle for write options without any
    // hardware.
    ASSERT_GT(burn::burn_drive_scan_and_grab(&info, const_cast<char*>("stdio:/dev/null"), 0), 0);
    auto* opts = burn::burn_write_opts_new(info[0].drive);
    EXPECT_GT(burn::burn_write_opts_set_leadin_text(opts, packs.data(), (int) packs.size() / 18, 0), 0);
    auto broken = packs;
    // Byte 7 of pack 2 lies in its text field, so flipping one bit there leaves the stored CRC
    // wrong, and libburn must refuse the packs.
    broken[18 * 2 + 7] ^= 0x20;
    EXPECT_LE(burn::burn_write_opts_set_leadin_text(opts, broken.data(), (int) broken.size() / 18, 0), 0);
    burn::burn_write_opts_free(opts);
    burn::burn_drive_release(info[0].drive, 0);
    burn::burn_drive_info_free(info);

    // Its decoder gives every item back.
    char* sheet = nullptr;
    int charCode = 0;
    // Block 0 of the packs is turned back into a v07t input sheet, and charCode receives its
    // character code.
    ASSERT_GT(burn::burn_make_input_sheet_v07t(packs.data(), (int) packs.size() / 18, 0, 0, &sheet, &charCode, 0), 0);
    const std::string v07t(sheet);
    free(sheet);
    // The empty items come back as empty entries, as with "Track 02 Title" and "ISRC 02". The
    // Genre line shows only the text part, with the code left out.
    for (auto line : { "Album Title         = Album\n", "Artist Name         = Band\n",
                       "Songwriter          = Writers\n", "Album Message       = Message \xe9\n",
                       "Catalog Number      = ID-0042\n", "Genre Information   = Cool Jazz\n",
                       "UPC / EAN           = 4006381333931\n", "Track 01 Title      = One\n",
                       "Track 02 Title      = \n", "Track 02 Artist     = Guest\n", "Track 01 Songwriter = SW\n",
                       "Track 03 Songwriter = S2\n", "Track 03 Title      = Three, a longer title\n",
                       "ISRC 01             = USABC2400001\n", "ISRC 02             = \n",
                       "ISRC 03             = USABC2400003\n", "Last Track Number   = 3\n" })
        EXPECT_NE(v07t.find(line), std::string::npos) << line << "\n" << v07t;
}

TEST(DiscKitCDText, GenreAndCodePageRules)
{
    struct Case
    {
        const char16_t* genre;
        bool ok;
        // This counts the packs whose first byte, the pack type, is 0x87.
        int packs87;   // genre packs made
    };
    // "0" and an empty string mean no genre, and a code alone or a code followed by text gives one
    // pack. Text without a leading code, letters right after the code, and 70000 (more than two
    // bytes can hold) are all refused.
    const Case cases[] = {
        { u"0", true, 0 },            // no genre
        { u"", true, 0 },
        { u"17", true, 1 },
        { u"28 Rock", true, 1 },
        { u"Rock", false, 0 },
        { u"17x", false, 0 },
        { u"70000", false, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(KitText::toUtf8(c.genre));
        auto* t = makeText({ { 0x80, 1, "T" } }, c.genre);
        std::vector<uint8_t> packs;
        std::string why;
        // The session has one track, matching the single track-1 title.
        EXPECT_EQ(CDTextEncoder::build(*t, 1, packs, why), c.ok) << why;
        int n87 = 0;
        // The failing cases expect a count of 0, so a refused genre leaves no genre pack in the
        // output.
        for (size_t i = 0; i < packs.size(); i += 18)
            n87 += packs[i] == 0x87;
        EXPECT_EQ(n87, c.packs87);
        t->Release();
    }

    // Characters outside ISO 8859-1 become '?'; another code page is refused.
    auto* t = static_cast<CDText*>(Library::CreateCDText());
    // The euro sign, U+20AC, is outside ISO 8859-1.
    t->SetItem(0x80, 1, u"A\u20acB");
    std::vector<uint8_t> packs;
    std::string why;
    ASSERT_TRUE(CDTextEncoder::build(*t, 1, packs, why));
    // The text field starts after the 4-byte pack header. It begins with the empty disc title's
    // NUL, then track 1's "A?B" and its NUL, giving the five bytes \0 A ? B \0.
    EXPECT_EQ(std::string((const char*) packs.data() + 4, 5), std::string("\0A?B\0", 5));
    // Code page 2 is refused, and it is set back to 1 so the track checks below test only the
    // track rule.
    t->SetCodePage(2);
    EXPECT_FALSE(CDTextEncoder::build(*t, 1, packs, why));
    t->SetCodePage(1);

    // Text for a track the session does not have is not dropped silently.
    t->SetItem(0x80, 2, u"");
    EXPECT_TRUE(CDTextEncoder::build(*t, 1, packs, why));
    t->SetItem(0x81, 2, u"Nobody");
    EXPECT_FALSE(CDTextEncoder::build(*t, 1, packs, why));
    t->Release();
}

TEST(DiscKitCDText, MoreTextThanABlockHoldsIsRefused)
{
    std::vector<Item> many;
    // There are 99 tracks with six types of 40 characters each, 23,760 text bytes before any
    // terminators.
    for (int track = 1; track <= 99; ++track)
        for (int type = 0x80; type <= 0x85; ++type)
            many.push_back({ type, track, std::string(40, (char) ('a' + type - 0x80)) });
    auto* t = makeText(many, nullptr);
    std::vector<uint8_t> packs;
    std::string why;
    EXPECT_FALSE(CDTextEncoder::build(*t, 99, packs, why));
    // A refused build leaves the output empty, with no partial packs.
    EXPECT_TRUE(packs.empty());
    t->Release();
}

// Packs given as they are: only whole packs with their CRCs, at most what a
// lead-in holds; the encoder then gives exactly those, every block of them.
// A CD-TEXT file's closing zero byte and a size header are the file's own,
// never a lead-in's.
TEST(DiscKitCDText, PacksGivenAsTheyAreAreCheckedAndWrittenUnchanged)
{
    auto* base = makeText({ { 0x80, 1, "T" } }, nullptr);
    std::vector<uint8_t> packs;
    std::string why;
    ASSERT_TRUE(CDTextEncoder::build(*base, 1, packs, why)) << why;
    base->Release();
    auto withClosingZero = packs;
    withClosingZero.push_back(0);
    // The size header is two big-endian bytes holding the pack bytes plus 2, then two zero bytes.
    // For 36 bytes of packs that gives 0x00 0x26 0x00 0x00.
    std::vector<uint8_t> withHeader { (uint8_t) ((packs.size() + 2) >> 8), (uint8_t) (packs.size() + 2), 0, 0 };
    withHeader.insert(withHeader.end(), packs.begin(), packs.end());
    auto badCRC = packs;
    // Byte 16 of pack 1 is the first byte of its CRC.
    badCRC[18 + 16] ^= 0x01;
    auto oddByte = packs;
    oddByte.push_back(7);
    std::vector<uint8_t> tooMany;
    // There are 2049 copies of the first pack, and the cases expect both readers to refuse that
    // many.
    for (size_t i = 0; i < 2049; ++i)
        tooMany.insert(tooMany.end(), packs.begin(), packs.begin() + 18);

    const struct
    {
        const char* name;
        // The cases refer to the vectors above, which outlive the loop.
        const std::vector<uint8_t>& bytes;
        bool kit;   // ICDText::SetPacks takes them
        bool file;  // CDTextCodec::fileLeadInPacks takes them (as a file's bytes)
    } cases[] = {
        { "packs", packs, true, true },
        { "closing zero byte", withClosingZero, false, true },
        { "size header", withHeader, false, true },
        { "a CRC changed", badCRC, false, false },
        { "a byte after the packs", oddByte, false, false },
        { "2049 packs", tooMany, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> fromFile;
        // The file reader removes a closing zero byte or a size header, and then gives exactly the
        // bare packs.
        EXPECT_EQ(CDTextCodec::fileLeadInPacks(c.bytes.data(), c.bytes.size(), fromFile, why), c.file) << why;
        if (c.file)
            EXPECT_EQ(fromFile, packs);

        auto* t = static_cast<CDText*>(Library::CreateCDText());
        // An item is set first, so a refused SetPacks can be told apart: build then encodes
        // "Items" instead of the given packs.
        t->SetItem(0x80, 0, u"Items");
        EXPECT_EQ(t->SetPacks(c.bytes.data(), (int) c.bytes.size()), c.kit);
        const unsigned char* given = nullptr;
        // GetPacks reports the size that was given, or 0 after a refusal, so a refused input
        // leaves no packs behind.
        EXPECT_EQ(t->GetPacks(&given), c.kit ? (int) c.bytes.size() : 0);
        std::vector<uint8_t> built;
        ASSERT_TRUE(CDTextEncoder::build(*t, 1, built, why)) << why;
        if (c.kit)
            EXPECT_EQ(built, packs);
        else
            EXPECT_NE(built, packs);  // the items
        // Null goes back to the items.
        EXPECT_TRUE(t->SetPacks(nullptr, 0));
        EXPECT_EQ(t->GetPacks(&given), 0);
        t->Release();
    }
}
