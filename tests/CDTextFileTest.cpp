/*
 * Checks the writer and reader of CD-TEXT files, which hold 18-byte packs (type, track, sequence
 * number and character position, 12 text bytes, a 2-byte CRC) and are written with one closing
 * byte. The helpers build packs byte by byte with a CRC of their own, so expected files do not
 * come from the code under test. The writer is checked byte for byte, against libcdio as a second
 * decoder, through a round trip and at the 256-pack limit. The reader is checked for block choice,
 * the TAB rule and a table of damaged files, each raising at most one box.
 */
#include <cdio/cdtext.h>

#include <gtest/gtest.h>

#include "model/CDItem.h"
#include "model/CDTextFile.h"
#include "model/TextRules.h"
#include "support/RecordingPrompter.h"
#include "support/TestEnvironment.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// CRC-16/CCITT with initial 0, bit by bit, inverted: independent of Boost.
uint16_t referenceCRC(const uint8_t* p)
{
    // Covers the 16 header and text bytes, shifting each byte in from the top and XORing 0x1021 on
    // carry; addPack stores the result high byte first in bytes 16 and 17.
    uint16_t crc = 0;
    for (int i = 0; i < 16; ++i)
    {
        crc ^= (uint16_t) (p[i] << 8);
        for (int b = 0; b < 8; ++b)
            crc = (uint16_t) ((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return (uint16_t) ~crc;
}

void addPack(Bytes& out, uint8_t type, uint8_t track, uint8_t seq, uint8_t byte3, Bytes text)
{
    // Text shorter than 12 bytes is zero-padded, so callers list only the bytes that matter.
    text.resize(12, 0);
    Bytes p { type, track, seq, byte3 };
    p.insert(p.end(), text.begin(), text.end());
    const auto crc = referenceCRC(p.data());
    p.push_back((uint8_t) (crc >> 8));
    p.push_back((uint8_t) crc);
    out.insert(out.end(), p.begin(), p.end());
}

Bytes text(const char* s)
{
    // Copies characters without a terminator; withZeros ends each string with 0, as strings lie in
    // packs.
    Bytes b;
    for (; *s != 0; ++s)
        b.push_back((uint8_t) *s);
    return b;
}

Bytes withZeros(std::initializer_list<const char*> strings)
{
    Bytes b;
    for (auto s : strings)
    {
        auto t = text(s);
        b.insert(b.end(), t.begin(), t.end());
        b.push_back(0);
    }
    return b;
}

// The three size-information packs of a block.
void addSizeInfo(Bytes& out, uint8_t charCode, uint8_t language, uint8_t firstSeq = 0)
{
    // The first pack holds the character code and tracks 1 to 2; the second puts the count of 0x8F
    // packs, 3, at text byte 7 and the block's last sequence number at byte 8; the third holds the
    // language at byte 4. Counts of the other pack types stay 0.
    addPack(out, 0x8F, 0, firstSeq, 0, { charCode, 1, 2 });
    addPack(out, 0x8F, 1, (uint8_t) (firstSeq + 1), 0, { 0, 0, 0, 0, 0, 0, 0, 3, (uint8_t) (firstSeq + 2) });
    addPack(out, 0x8F, 2, (uint8_t) (firstSeq + 2), 0, { 0, 0, 0, 0, language });
}

IndexItemPtr addTrack(CDItem& cd, int track, int index = 1)
{
    auto r = makeIndexItem();
    r->track = track;
    r->index = index;
    r->length = CDDuration(750);
    cd.items.add(r);
    return r;
}

Bytes readAll(const juce::File& f)
{
    juce::MemoryBlock mb;
    f.loadFileAsData(mb);
    return Bytes((const uint8_t*) mb.getData(), (const uint8_t*) mb.getData() + mb.getSize());
}

juce::File writeBytes(const juce::String& name, const Bytes& bytes)
{
    auto f = TestEnvironment::freshFolder("cdtext").getChildFile(name);
    // An empty file is created explicitly so the reader meets a zero-byte file, not a missing one.
    if (bytes.empty())
        f.create();
    else
        f.replaceWithData(bytes.data(), bytes.size());
    return f;
}

// Hello World example: disc ABC, track 1 "Hello World!", track 2 "X".
void helloWorld(CDItem& cd)
{
    cd.discTitle = "ABC";
    addTrack(cd, 1)->title = "Hello World!";
    addTrack(cd, 2)->title = "X";
    cd.language = 9;
}

juce::String cdio(cdtext_t* t, cdtext_field_t field, int track)
{
    // libcdio gives nullptr for a field without text; that becomes an empty string to compare with
    // unset project fields.
    const char* s = cdtext_get_const(t, field, (track_t) track);
    return s == nullptr ? juce::String() : juce::String::fromUTF8(s);
}
}

TEST(CDTextFile, WorkedExampleByteForByte)
{
    CDItem cd;
    helloWorld(cd);
    auto file = TestEnvironment::freshFolder("cdtext").getChildFile("CDTEXT.BIN");
    // Two titles, no performers and no genre give six packs: two title packs, one performer pack
    // of three empty strings and three size packs, 6 × 18 + 1 = 109 bytes.
    ASSERT_TRUE(cd.exportCDText(file.getFullPathName()));

    Bytes expected;
    addPack(expected, 0x80, 0, 0, 0, { 'A', 'B', 'C', 0, 'H', 'e', 'l', 'l', 'o', ' ', 'W', 'o' });
    // Byte 3 is 8 because "Hello Wo", 8 characters of track 1's title, already sit in pack 0.
    addPack(expected, 0x80, 1, 1, 8, { 'r', 'l', 'd', '!', 0, 'X', 0 });
    addPack(expected, 0x81, 0, 2, 0, {});
    // Size information: code 0x00, tracks 1 to 2, two 0x80 packs and one 0x81 pack; then three
    // 0x8F packs and last sequence number 5; then language 9.
    addPack(expected, 0x8F, 0, 3, 0, { 0x00, 1, 2, 0x00, 2, 1, 0, 0, 0, 0, 0, 0 });
    addPack(expected, 0x8F, 1, 4, 0, { 0, 0, 0, 0, 0, 0, 0, 3, 5, 0, 0, 0 });
    addPack(expected, 0x8F, 2, 5, 0, { 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0 });
    expected.push_back(0);

    const auto written = readAll(file);
    EXPECT_EQ(written.size(), 109u);
    EXPECT_EQ(written, expected);
    EXPECT_EQ(CDTextFile::countPacks(cd), 6);
    EXPECT_EQ(TextRules::cdTextPackCount(cd), 6);

    // Boost's CRC agrees with the bitwise reference on every pack.
    for (size_t at = 0; at + 18 <= written.size(); at += 18)
        EXPECT_EQ(CDTextFile::packCRC(written.data() + at), referenceCRC(written.data() + at));
}

TEST(CDTextFile, ProjectWithoutCDTextHasTitleAndPerformerPacksOnly)
{
    for (int tracks : { 1, 11, 12, 13, 99 })
    {
        CDItem cd;
        for (int t = 1; t <= tracks; ++t)
            addTrack(cd, t);
        const auto packs = CDTextFile::buildPacks(cd);
        // Every string, empty or not, takes a zero byte, so each field needs tracks + 1 bytes at
        // 12 per pack: 11 tracks give 1 pack per field (n = 5), 12 give 2 (n = 7), 99 give 9 (n =
        // 21), plus 3 size packs.
        const int n = 2 * ((tracks + 1 + 11) / 12) + 3;
        ASSERT_EQ((int) packs.size(), 18 * n) << tracks;
        for (int i = 0; i < n - 3; ++i)
        {
            EXPECT_EQ(packs[(size_t) i * 18], i < (n - 3) / 2 ? 0x80 : 0x81);
            for (int k = 4; k < 16; ++k)
                EXPECT_EQ(packs[(size_t) i * 18 + (size_t) k], 0);
        }
        // Byte 6 of the first size pack is its text byte 2, the last track number.
        EXPECT_EQ(packs[(size_t) (n - 3) * 18 + 6], tracks);  // last track number
    }
}

TEST(CDTextFile, GenrePacks)
{
    CDItem cd;
    addTrack(cd, 1);
    cd.genre = 1;
    const auto packs = CDTextFile::buildPacks(cd);
    // Title, performer, two genre packs and three size packs make seven.
    ASSERT_EQ(packs.size(), 18u * 7);
    const uint8_t* g1 = packs.data() + 2 * 18;
    const uint8_t* g2 = packs.data() + 3 * 18;
    // Genre text is a two-byte code, 0x00 0x01, then the name; "Not defined" and its zero spill
    // into a second pack whose byte 3 is 10, the name characters already placed.
    EXPECT_EQ(Bytes(g1, g1 + 16), Bytes({ 0x87, 0, 2, 0, 0x00, 0x01, 'N', 'o', 't', ' ', 'd', 'e', 'f', 'i', 'n', 'e' }));
    EXPECT_EQ(Bytes(g2, g2 + 16), Bytes({ 0x87, 0, 3, 10, 'd', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }));
    // Size information counts two genre packs.
    EXPECT_EQ(packs[4 * 18 + 4 + 4 + 7], 2);
}

TEST(CDTextFile, CharactersOutsideLatin1BecomeQuestionMarks)
{
    CDItem cd;
    addTrack(cd, 1)->title = juce::String("a") + juce::String::charToString(0x01) + juce::String::charToString(0x4E2D)
                             + juce::String::charToString(0x9F) + juce::String::charToString(0xE9);
    const auto packs = CDTextFile::buildPacks(cd);
    // The leading 0 is the empty disc title; 0x01, 0x4E2D and 0x9F each become '?', while 0xE9 is
    // Latin-1 and stays.
    EXPECT_EQ(Bytes(packs.begin() + 4, packs.begin() + 10), Bytes({ 0, 'a', '?', '?', '?', 0xE9 }));
}

TEST(CDTextFile, CharacterPositionsAndTrackNumbersOfLongStrings)
{
    CDItem cd;
    cd.discTitle = "Disc";
    addTrack(cd, 1)->title = "A title much longer than twelve characters";
    addTrack(cd, 2)->title = "";
    addTrack(cd, 3)->title = "C";
    const auto packs = CDTextFile::buildPacks(cd);
    // "Disc\0A title " | "much longer " | "than twelve " | "characters\0\0" | "C\0"
    const int tracks[] = { 0, 1, 1, 1, 2 };  // the last pack starts with the empty string of track 2
    // Track 1's 42-character title begins 7 characters before pack 1, so pack 1 shows 7; before
    // packs 2 and 3 it has placed 19 and 31, both shown as 15, the cap. Pack 3 ends with its zero,
    // so pack 4 opens with track 2's empty string at position 0.
    const int positions[] = { 0, 7, 15, 15, 0 };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(packs[(size_t) i * 18], 0x80);
        EXPECT_EQ(packs[(size_t) i * 18 + 1], tracks[i]) << i;
        EXPECT_EQ(packs[(size_t) i * 18 + 3], positions[i]) << i;
        EXPECT_EQ(packs[(size_t) i * 18 + 2], i);
    }
}

TEST(CDTextFile, IndependentDecoderReadsTheWrittenFile)
{
    CDItem cd;
    cd.discTitle = "The Album";
    cd.discPerformer = "The Band";
    cd.discComposer = "Composer of All";
    cd.discMessage = "Thanks";
    // libcdio drops empty strings at the very start of a pack's text, so the
    // disc strings of the fixture are not empty.
    cd.discArranger = "Arranged";
    cd.discID = "XY-1234";
    cd.genre = 14;
    cd.language = 8;
    const char* titles[] = { "Intro", "A rather long second title to cross packs", "", "Caf\xc3\xa9 Au Lait" };
    for (int t = 1; t <= 4; ++t)
    {
        auto r = addTrack(cd, t);
        r->title = juce::String::fromUTF8(titles[t - 1]);
        r->performer = t % 2 == 0 ? "Guest " + juce::String(t) : juce::String();
        r->arranger = t == 3 ? "Arr" : "";
    }
    addTrack(cd, 4, 2);  // an index point takes no part

    auto file = TestEnvironment::freshFolder("cdtext").getChildFile("CDTEXT.BIN");
    ASSERT_TRUE(cd.exportCDText(file.getFullPathName()));
    auto bytes = readAll(file);
    // One closing byte follows the whole packs; it is left out of what libcdio reads.
    ASSERT_EQ(bytes.size() % 18, 1u);

    cdtext_t* t = cdtext_init();
    ASSERT_EQ(cdtext_data_init(t, bytes.data(), bytes.size() - 1), 0);
    EXPECT_EQ(cdtext_get_first_track(t), 1);
    EXPECT_EQ(cdtext_get_last_track(t), 4);
    // libcdio's names for language 8 and genre 14 are German and Jazz, the codes set above.
    EXPECT_EQ(cdtext_get_language(t), CDTEXT_LANGUAGE_GERMAN);
    EXPECT_EQ(cdtext_get_genre(t), CDTEXT_GENRE_JAZZ);
    EXPECT_EQ(cdio(t, CDTEXT_FIELD_TITLE, 0), "The Album");
    EXPECT_EQ(cdio(t, CDTEXT_FIELD_PERFORMER, 0), "The Band");
    EXPECT_EQ(cdio(t, CDTEXT_FIELD_COMPOSER, 0), "Composer of All");
    EXPECT_EQ(cdio(t, CDTEXT_FIELD_MESSAGE, 0), "Thanks");
    EXPECT_EQ(cdio(t, CDTEXT_FIELD_ARRANGER, 0), "Arranged");
    EXPECT_EQ(cdio(t, CDTEXT_FIELD_DISCID, 0), "XY-1234");
    EXPECT_EQ(cdio(t, CDTEXT_FIELD_GENRE, 0), "Jazz");
    for (int track = 1; track <= 4; ++track)
    {
        EXPECT_EQ(cdio(t, CDTEXT_FIELD_TITLE, track), juce::String::fromUTF8(titles[track - 1])) << track;
        EXPECT_EQ(cdio(t, CDTEXT_FIELD_PERFORMER, track), track % 2 == 0 ? "Guest " + juce::String(track) : juce::String());
        EXPECT_EQ(cdio(t, CDTEXT_FIELD_ARRANGER, track), track == 3 ? "Arr" : "");
    }
    cdtext_destroy(t);
}

TEST(CDTextFile, RoundTrip)
{
    CDItem cd;
    cd.discTitle = "Disc " + juce::String::charToString(0xE9);
    cd.discPerformer = "P";
    cd.discSongwriter = "S";
    cd.discComposer = "C";
    cd.discArranger = "A";
    cd.discMessage = "M";
    cd.discID = "ID 42";
    cd.genre = 28;
    cd.language = 0x2C;  // "Reserved" is kept
    for (int t = 1; t <= 12; ++t)
    {
        // Each track gets an index-0 row before its index-1 row, and the read-back project has the
        // same layout; titles of 151 to 152 characters cross packs, and track 5's empty performer
        // and the characters {, }, ~ and 0xFF go through unchanged.
        addTrack(cd, t, 0);
        auto r = addTrack(cd, t);
        r->title = juce::String::repeatedString("t", 150) + juce::String(t);
        r->performer = t == 5 ? "" : "perf " + juce::String(t);
        r->message = "{}~" + juce::String::charToString(0xFF);
    }
    auto file = TestEnvironment::freshFolder("cdtext").getChildFile("CDTEXT.BIN");
    ASSERT_TRUE(cd.exportCDText(file.getFullPathName()));

    CDItem back;
    for (int t = 1; t <= 12; ++t)
    {
        addTrack(back, t, 0);
        addTrack(back, t);
    }
    RecordingPrompter prompter;
    ASSERT_TRUE(back.importCDText(file.getFullPathName()));
    EXPECT_TRUE(prompter.shown.empty()) << prompter.messages().joinIntoString("|");
    for (auto field : { &CDItem::discTitle, &CDItem::discPerformer, &CDItem::discSongwriter, &CDItem::discComposer,
                        &CDItem::discArranger, &CDItem::discMessage, &CDItem::discID })
        EXPECT_EQ(back.*field, cd.*field);
    EXPECT_EQ(back.genre, 28);
    EXPECT_EQ(back.language, 0x2C);
    for (int i = 0; i < cd.items.size(); ++i)
        for (auto field : { &IndexItem::title, &IndexItem::performer, &IndexItem::songwriter, &IndexItem::composer,
                            &IndexItem::arranger, &IndexItem::message })
            EXPECT_EQ((*back.items[i]).*field, (*cd.items[i]).*field) << i;
}

TEST(CDTextFile, WriterRefusesTooManyPacksAndKeepsTheOldFile)
{
    CDItem cd;
    for (int t = 1; t <= 40; ++t)
    {
        auto r = addTrack(cd, t);
        r->title = juce::String::repeatedString("x", 160);
        r->performer = juce::String::repeatedString("y", 160);
    }
    const int packs = CDTextFile::countPacks(cd);
    // Forty tracks with two 160-character fields need well over 256 packs; export fails, errorText
    // carries the count, and the existing file keeps its content.
    EXPECT_GT(packs, 256);
    auto file = TestEnvironment::freshFolder("cdtext").getChildFile("CDTEXT.BIN");
    ASSERT_TRUE(file.replaceWithText("old"));
    EXPECT_FALSE(cd.exportCDText(file.getFullPathName()));
    EXPECT_EQ(cd.errorText, TextRules::tooManyPacksMessage(packs));
    EXPECT_EQ(file.loadFileAsString(), "old");

    // Just enough to fit: 256 packs is the most a file holds.
    CDItem fits;
    // 3022 characters plus the empty disc title's zero and the title's own zero make 3024 bytes,
    // 252 title packs; one performer pack and three size packs make 256.
    addTrack(fits, 1)->title = juce::String::repeatedString("z", 12 * 252 - 2);
    EXPECT_EQ(CDTextFile::countPacks(fits), 256);
    EXPECT_TRUE(fits.exportCDText(file.getFullPathName()));
    const auto bytes = readAll(file);
    EXPECT_EQ(bytes.size(), 256u * 18 + 1);
    // The last pack's sequence number is 255, and text byte 8 of the second size pack, pack 254,
    // records it.
    EXPECT_EQ(bytes[255 * 18 + 2], 255);
    EXPECT_EQ(bytes[254 * 18 + 4 + 8], 255);  // last sequence number
    // One more character needs a 253rd title pack, 257 in all, and export is refused.
    fits.items.getFirst()->title += "z";
    EXPECT_EQ(CDTextFile::countPacks(fits), 257);
    EXPECT_FALSE(fits.exportCDText(file.getFullPathName()));
}

TEST(CDTextFile, WriterFailures)
{
    CDItem empty;
    auto folder = TestEnvironment::freshFolder("cdtext");
    // A project with no track rows writes nothing and creates no file.
    EXPECT_FALSE(empty.exportCDText(folder.getChildFile("a.bin").getFullPathName()));
    EXPECT_FALSE(folder.getChildFile("a.bin").exists());

    CDItem cd;
    addTrack(cd, 1);
    EXPECT_FALSE(cd.exportCDText(folder.getChildFile("missing/sub/a.bin").getFullPathName()));
    EXPECT_TRUE(cd.errorText.startsWith("Cannot write "));
}

TEST(CDTextFile, ReaderChoosesTheBlockAndAppliesTheTabRule)
{
    // An ASCII block, then an ISO 8859-1 block: the second is read.
    Bytes f;
    addPack(f, 0x80, 0, 0, 0, withZeros({ "ascii", "one" }));
    // The first block uses sequence numbers 0 to 3 and the second 4 to 8; the character codes 0x01
    // and 0x00 decide which is read.
    addSizeInfo(f, 0x01, 9, 1);
    addPack(f, 0x80, 0, 4, 0, withZeros({ "latin", "\t" }));
    addPack(f, 0x81, 0, 5, 0, withZeros({ "p0", "p1" }));
    addSizeInfo(f, 0x00, 0x80, 6);  // a language of 0x80 or more becomes 0
    f.push_back(0);

    CDItem cd;
    addTrack(cd, 1);
    // Preset values show what the reader touches: the language is replaced, the songwriter, absent
    // from the file, is kept, and the disc ID, also absent, is cleared.
    cd.language = 5;
    cd.discSongwriter = "kept";
    cd.discID = "cleared";
    RecordingPrompter prompter;
    ASSERT_TRUE(cd.importCDText(writeBytes("two.bin", f).getFullPathName()));
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(cd.discTitle, "latin");
    EXPECT_EQ(cd.items[0]->title, "latin");  // TAB: the previous string
    EXPECT_EQ(cd.items[0]->performer, "p1");
    EXPECT_EQ(cd.discSongwriter, "kept");
    EXPECT_EQ(cd.discID, "");
    EXPECT_EQ(cd.language, 0);

    // Two ASCII blocks: the second one.
    Bytes g;
    addPack(g, 0x80, 0, 0, 0, withZeros({ "first", "1" }));
    addSizeInfo(g, 0x01, 9, 1);
    addPack(g, 0x80, 0, 4, 0, withZeros({ "second", "2" }));
    addSizeInfo(g, 0x01, 7, 5);
    ASSERT_TRUE(cd.importCDText(writeBytes("ascii.bin", g).getFullPathName()));
    EXPECT_EQ(cd.discTitle, "second");
    EXPECT_EQ(cd.items[0]->title, "2");
    EXPECT_EQ(cd.language, 7);
}

namespace
{
// One damaged-file case: its bytes, the expected import result, and the box expected, by title and
// message.
struct Malformed
{
    const char* name;
    std::function<Bytes()> make;
    bool result;
    juce::String title;    // empty: no box
    juce::String message;
};

// Title, performer and genre 14 "Jazz" at sequences 0 to 2, size information at 3 to 5 and the
// closing byte: 109 bytes, which the cases below damage at known offsets.
Bytes goodFile()
{
    Bytes f;
    addPack(f, 0x80, 0, 0, 0, withZeros({ "Disc", "Song" }));
    addPack(f, 0x81, 0, 1, 0, withZeros({ "Band", "Singer" }));
    addPack(f, 0x87, 0, 2, 0, { 0, 14, 'J', 'a', 'z', 'z', 0 });
    addSizeInfo(f, 0x00, 9, 3);
    f.push_back(0);
    return f;
}

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const Malformed& c, std::ostream* os) { *os << c.name; }

class CDTextReaderMalformed : public ::testing::TestWithParam<Malformed> {};
}

TEST_P(CDTextReaderMalformed, OneBoxAndNoCrash)
{
    const auto& c = GetParam();
    auto file = writeBytes("bad.bin", c.make());
    CDItem cd;
    addTrack(cd, 1);
    RecordingPrompter prompter;
    EXPECT_EQ(cd.importCDText(file.getFullPathName()), c.result);
    if (c.title.isEmpty())
    {
        EXPECT_TRUE(prompter.shown.empty()) << prompter.messages().joinIntoString("|");
        return;
    }
    ASSERT_EQ(prompter.shown.size(), 1u) << prompter.messages().joinIntoString("|");
    EXPECT_EQ(prompter.shown[0].title, c.title);
    EXPECT_EQ(prompter.shown[0].message, c.message);
    EXPECT_EQ(prompter.shown[0].icon, Prompter::Icon::warning);
    // Every box is a warning with one OK button, even when titled "Error!".
    EXPECT_EQ(prompter.shown[0].buttons, juce::StringArray({ "OK" }));
}

// Cut to 89 bytes, the good file ends inside its fifth pack, the first size pack; 5 bytes after
// the closing byte make a partial pack that is only warned about; flipping f[17], the last CRC
// byte of pack 0, names TITLE; f[2*18+16] hits the genre pack's CRC; f[5*18+8] replaces language 9
// in the last size pack, a CRC error naming no field.
static const Malformed malformedFiles[] = {
    { "Good", goodFile, true, {}, {} },
    { "Empty", [] { return Bytes(); }, false, "Error!", "Invalid first header in CD-Text file, should be 0x80." },
    { "WrongFirstByte", [] { auto f = goodFile(); f[0] = 0x81; return f; }, false, "Error!",
      "Invalid first header in CD-Text file, should be 0x80." },
    { "NoSizeInformation", [] { Bytes f; addPack(f, 0x80, 0, 0, 0, withZeros({ "a" })); f.push_back(0); return f; },
      false, "Error!", "No ASCII or ISO 8859-1 block found in CD Text file." },
    { "OtherCharacterCode", [] { Bytes f; addPack(f, 0x80, 0, 0, 0, {}); addSizeInfo(f, 0x80, 9, 1); return f; },
      false, "Error!", "No ASCII or ISO 8859-1 block found in CD Text file." },
    { "TruncatedInsideSizeInformation", [] { auto f = goodFile(); f.resize(f.size() - 20); return f; }, false, "Error!",
      "The CD Text file is damaged: it ends before its size information is complete." },
    { "TruncatedInsideFirstPack", [] { auto f = goodFile(); f.resize(7); return f; }, false, "Error!",
      "The CD Text file is damaged: it ends before its size information is complete." },
    { "TrailingPartialPack", [] { auto f = goodFile(); f.insert(f.end(), { 0x80, 1, 2, 3, 4 }); return f; }, true, "Warning!",
      "The CD Text file ends inside a pack; the incomplete pack was ignored." },
    { "NoClosingByte", [] { auto f = goodFile(); f.pop_back(); return f; }, true, {}, {} },
    { "TitleCRC", [] { auto f = goodFile(); f[17] ^= 1; return f; }, true, "Warning!",
      "CRC error in CD Text file, please verify the TITLE data." },
    { "GenreCRC", [] { auto f = goodFile(); f[2 * 18 + 16] ^= 0x80; return f; }, true, "Warning!",
      "CRC error in CD Text file, please verify the GENRE data." },
    { "LanguageCRC", [] { auto f = goodFile(); f[5 * 18 + 8] = 3; return f; }, true, "Warning!", "CRC error in CD Text file." },
    { "SeveralProblemsOneBox", [] {
          auto f = goodFile();
          // Damaging the CRCs of both the title and performer packs gives both messages in one
          // box, a blank line apart.
          f[17] ^= 1;
          f[18 + 17] ^= 1;
          return f;
      }, true, "Warning!",
      "CRC error in CD Text file, please verify the TITLE data.\n\nCRC error in CD Text file, please verify the PERFORMER data." },
    { "ManyInvalidCharacters", [] {
          Bytes f;
          // Control bytes 1 to 3 and 0x7F, 0x81, 0x90 fall outside Latin-1 text; however many
          // there are, one warning is shown.
          addPack(f, 0x80, 0, 0, 0, { 'a', 1, 2, 3, 0x81, 0x90, 0x7F, 0 });
          addSizeInfo(f, 0x00, 9, 1);
          return f;
      }, true, "Warning!", "Invalid character(s) found in CD text! They will be replaced by a question mark (?)." },
    { "DoubleByteCharacters", [] {
          Bytes f;
          // Byte 3 of 0x80 marks double-byte text, which the reader refuses.
          addPack(f, 0x80, 0, 0, 0x80, withZeros({ "a" }));
          addSizeInfo(f, 0x00, 9, 1);
          return f;
      }, false, "Error!", "Double Byte Character Code not supported." },
    // Each "same as previous" character copies the string read so far: 34
    // of them in a row would double "AB" into gigabytes.
    { "TabRunWouldGrowPastTheStringLimit", [] {
          Bytes title = text("AB");
          // "AB" and 34 TABs make 36 bytes, exactly three packs, so size information starts at
          // sequence 3.
          title.insert(title.end(), 34, 0x09);
          Bytes f;
          for (size_t at = 0; at < title.size(); at += 12)
              addPack(f, 0x80, 0, (uint8_t) (at / 12), 0, Bytes(title.begin() + (long) at, title.begin() + (long) at + 12));
          addSizeInfo(f, 0x00, 9, 3);
          f.push_back(0);
          return f;
      }, false, "Error!", "The CD Text file is damaged: a TITLE text is longer than 160 characters." },
    { "StringOf160CharactersIsRead", [] {
          Bytes title(160, 'x');
          // 160 characters and the zero make 161 bytes: 13 full packs and a 14th of 5 bytes,
          // sequences 0 to 13, then size information from 14.
          title.push_back(0);
          Bytes f;
          for (size_t at = 0; at < title.size(); at += 12)
          {
              Bytes piece(title.begin() + (long) at, title.begin() + (long) std::min(title.size(), at + 12));
              addPack(f, 0x80, 0, (uint8_t) (at / 12), 0, piece);
          }
          addSizeInfo(f, 0x00, 9, 14);
          f.push_back(0);
          return f;
      }, true, {}, {} },
    { "WrongSequenceNumbersAreNotChecked", [] {
          Bytes f;
          // Sequence 7 for the only text pack and 99 for size information match no position, yet
          // the file is read without a box.
          addPack(f, 0x80, 0, 7, 0, withZeros({ "a", "b" }));
          addSizeInfo(f, 0x00, 9, 99);
          return f;
      }, true, {}, {} },
};

// Each instance is named after its case, e.g.
// Files/CDTextReaderMalformed.OneBoxAndNoCrash/TitleCRC.
INSTANTIATE_TEST_SUITE_P(Files, CDTextReaderMalformed, ::testing::ValuesIn(malformedFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CDTextFile, ReaderMissingFile)
{
    CDItem cd;
    RecordingPrompter prompter;
    EXPECT_FALSE(cd.importCDText(TestEnvironment::freshFolder("cdtext").getChildFile("none.bin").getFullPathName()));
    // The message names only the file, not its folder.
    EXPECT_EQ(prompter.messages(), juce::StringArray({ "File not found: none.bin." }));
    EXPECT_EQ(prompter.titles(), juce::StringArray({ "Error!" }));
}

TEST(CDTextFile, ReaderSurvivesArbitraryBytes)
{
    // A fixed seed repeats the same 300 rounds on each run, so a failure can be reproduced.
    juce::Random random(1234);
    for (int round = 0; round < 300; ++round)
    {
        Bytes f = goodFile();
        // Damage some bytes, sometimes cut the file.
        const int hits = random.nextInt(12);
        // Up to 11 random bytes change; half the time the file is cut, possibly to nothing, and
        // half the time the 0x80 first byte is restored so damage gets past the header check.
        for (int i = 0; i < hits; ++i)
            f[(size_t) random.nextInt((int) f.size())] = (uint8_t) random.nextInt(256);
        if (random.nextBool())
            f.resize((size_t) random.nextInt((int) f.size() + 1));
        if (! f.empty() && random.nextBool())
            f[0] = 0x80;
        CDItem cd;
        addTrack(cd, 1);
        addTrack(cd, 2);
        RecordingPrompter prompter;
        cd.importCDText(writeBytes("fuzz.bin", f).getFullPathName());
        // Whatever the bytes, import shows at most one box and leaves Latin-1 text, a genre of at
        // most 28 and a language from 0 to 127.
        EXPECT_LE(prompter.shown.size(), 1u) << round;
        EXPECT_TRUE(TextRules::hasOnlyLatin1Chars(cd.discTitle + cd.discPerformer + cd.items[0]->title));
        EXPECT_LE(cd.genre, 28);
        EXPECT_TRUE(cd.language >= 0 && cd.language <= 127);
    }
}
