/*
 * Exercises the disc-reading layer against scripted disc images written into a fresh folder. Each
 * DiscReaderTest case fills a ScriptedDisc, writes it, opens a DiscReader on that folder, and
 * checks layouts, session info, audio bytes, CD-TEXT and error codes against what ScriptedDisc
 * itself reports. Layouts are first flattened through view() into plain structs, so they can be
 * compared after the session is released. Further suites test the pieces beneath the reader on
 * their own: the Q sub-channel bisection with a simulated drive, the libcdio path on an image, raw
 * CD-TEXT pack decoding, manifest validation and the JSON guards.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "disckit/CdioDriveMedium.h"
#include "disckit/CDTextPackReader.h"
#include "disckit/DiscReader.h"
#include "disckit/ICDIndexList.h"
#include "disckit/ICDSession.h"
#include "disckit/ICDText.h"
#include "disckit/ICDTrack.h"
#include "disckit/ICDTrackList.h"
#include "disckit/JsonFile.h"
#include "disckit/IDeviceCallback.h"
#include "disckit/KitTypes.h"
#include "disckit/SubchannelScan.h"
#include "disckit/VirtualDiscManifest.h"
#include "support/ScriptedDisc.h"
#include "support/TestEnvironment.h"

using namespace disckit;

namespace
{
// Plain copy of one track's layout; end holds GetIndex1End, which the tests compare with one less
// than ScriptedDisc::endOf.
struct TrackView
{
    int start, index1, end;
    std::vector<int> offsets;
    std::string isrc;
};

struct LayoutView
{
    int type = -1, leadOut = -1;
    std::string mcn;
    std::vector<TrackView> tracks;
};

// Copies everything the tests compare out of the session, so the caller can release the session
// right after; each track item is released once its fields and index offsets are copied, before
// the next one is fetched.
LayoutView view(ICDSession* s)
{
    LayoutView v;
    v.type = s->GetSessionType();
    v.leadOut = s->GetLeadOut();
    v.mcn = s->GetMCN();
    for (int i = 0; i < s->GetTracks()->GetCount(); ++i)
    {
        auto* t = s->GetTracks()->GetItem(i);
        TrackView tv { t->GetStart(), t->GetIndex1Start(), t->GetIndex1End(), {}, t->GetISRC() };
        for (int k = 0; k < t->GetIndexes()->GetCount(); ++k)
            tv.offsets.push_back(t->GetIndexes()->GetItem(k));
        v.tracks.push_back(tv);
        t->Release();
    }
    return v;
}

// Records how often the reader reported progress; first and last are overwritten on every call, so
// they hold the range of the most recent OnRead only.
struct CountingCallback : IDeviceCallback
{
    int reads = 0, first = -1, last = -1;
    int stopAfter = -1;
    void OnRead(int f, int l, int, unsigned) override { ++reads; first = f; last = l; }
    // A negative stopAfter never stops the reader; otherwise reading goes on until reads reaches
    // stopAfter, e.g. with 5 the fifth OnRead makes this return false.
    bool OnContinueReading() override { return stopAfter < 0 || reads < stopAfter; }
};

struct DiscReaderTest : ::testing::Test
{
    // Each test gets its own empty folder, so files written by one test never reach another.
    juce::File folder = TestEnvironment::freshFolder("disc-reader");
    ScriptedDisc disc;

    // Writes the disc before opening it, so a reader always sees the current ScriptedDisc
    // settings; a failed write is reported, but the reader is still built.
    std::unique_ptr<DiscReader> reader()
    {
        EXPECT_TRUE(disc.write(folder));
        return std::make_unique<DiscReader>(DiscReader::Source { true, folder.getFullPathName().toStdString() });
    }

    static std::u16string text(const ICDText* t, int type, int track)
    {
        return t->GetItem(type, track);
    }
};
}

TEST_F(DiscReaderTest, LayoutOfDiscsWithAndWithoutPregapsAndIndexPoints)
{
    disc.tracks = { { 0, 400, {}, "USABC2400001", "A", "P" },
                    { 150, 6000, { 3000, 4500 }, "USABC2400002", "B", "P" },
                    { 33, 500, { 1 }, "", "C", "P" } };
    disc.mcn = "0123456789012";
    auto r = reader();
    CountingCallback cb;
    ICDSession* s = r->ReadCDSessionLayout(1, true, false, 600, &cb);
    ASSERT_NE(s, nullptr);
    const auto v = view(s);
    s->Release();

    EXPECT_EQ(v.type, SessionTypeAudio);
    EXPECT_EQ(v.mcn, "0123456789012");
    EXPECT_EQ(v.leadOut, disc.leadout());
    ASSERT_EQ(v.tracks.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(v.tracks[i].start, disc.startOf(i));
        EXPECT_EQ(v.tracks[i].index1, disc.index1Of(i));
        // The layout's end is the last block of the track, one below what endOf returns.
        EXPECT_EQ(v.tracks[i].end, disc.endOf(i) - 1);
        EXPECT_EQ(v.tracks[i].offsets, disc.tracks[i].indexes);
        EXPECT_EQ(v.tracks[i].isrc, disc.tracks[i].isrc);
    }
    // Bisection, not a block-by-block walk of 7,000 blocks.
    EXPECT_LT(cb.reads, 200);
    // Because first and last are overwritten on each call, these check that the final progress
    // report spans block 0 to the lead-out.
    EXPECT_EQ(cb.first, 0);
    EXPECT_EQ(cb.last, disc.leadout());
}

TEST_F(DiscReaderTest, EnhancedCDHasTwoSessionsAndTheAudioEndsAtTheFirstLeadOut)
{
    disc.tracks = { { 0, 300 }, { 75, 300 } };
    disc.dataSessionBlocks = 40;
    auto r = reader();
    unsigned char info[16];
    ASSERT_TRUE(r->ReadSessionInfo(info));
    // The test reads bytes 2 and 3 as the first and last session number, byte 6 as the first track
    // of the last session, and bytes 8 to 11 as that track's address, most significant byte first.
    EXPECT_EQ(info[2], 1);
    EXPECT_EQ(info[3], 2);
    // First track of the last session: the data track at leadout + 11400.
    EXPECT_EQ(info[6], 3);
    EXPECT_EQ((info[8] << 24) | (info[9] << 16) | (info[10] << 8) | info[11], disc.leadout() + 11400);

    ICDSession* s = r->ReadCDSessionLayout(1, true, false, 600, nullptr);
    ASSERT_NE(s, nullptr);
    const auto v = view(s);
    s->Release();
    ASSERT_EQ(v.tracks.size(), 2u);
    // The audio session's last track ends one block before the first lead-out, not at the start of
    // the data session.
    EXPECT_EQ(v.tracks[1].end, disc.leadout() - 1);
    EXPECT_EQ(v.leadOut, disc.leadout());

    ICDSession* data = r->ReadCDSessionLayout(2, true, false, 600, nullptr);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetSessionType(), SessionTypeData);
    data->Release();
}

TEST_F(DiscReaderTest, AStoppedScanGivesNoLayout)
{
    disc.tracks = { { 0, 3000, { 1000 } }, { 150, 3000, { 10, 20 } } };
    auto r = reader();
    CountingCallback cb;
    // The scan is stopped at the fifth progress report; the reader must then return no session and
    // report SenseAborted rather than a partial layout.
    cb.stopAfter = 5;
    EXPECT_EQ(r->ReadCDSessionLayout(1, true, false, 600, &cb), nullptr);
    EXPECT_EQ(r->GetLastError(), SenseAborted);
    EXPECT_EQ(cb.reads, 5);
}

TEST_F(DiscReaderTest, AudioBlocksAreTheDiscBytes)
{
    disc.tracks = { { 0, 100 }, { 10, 57 } };
    auto r = reader();
    // One allocation holds the ReadBuffer header followed by room for 26 raw blocks of 2352 bytes,
    // the size given in dataSize.
    std::vector<unsigned char> mem(sizeof(ReadBuffer) + 26 * 2352);
    auto* rec = reinterpret_cast<ReadBuffer*>(mem.data());
    *rec = {};
    rec->dataSize = 26 * 2352;
    rec->blockSize = 2352;
    std::vector<unsigned char> want(2352);
    // Reads from the disc start, from a block boundary inside the first track, and from near the
    // end of the disc.
    for (int first : { 0, 26, 141 })
    {
        rec->firstAddress = first;
        rec->blocks = first == 141 ? 26 : 26;
        // The request is cut at the lead-out: with a lead-out of 150, a first address of 141 would
        // ask for 9 blocks.
        const int n = std::min(26, disc.leadout() - first);
        rec->blocks = n;
        ASSERT_TRUE(r->ReadAudioBlocks(rec));
        // bytesRead counts whole raw blocks, e.g. 26 blocks give 61152 bytes.
        EXPECT_EQ(rec->bytesRead, n * 2352);
        for (int b = 0; b < n; ++b)
        {
            ScriptedDisc::blockAudio(first + b, want.data());
            ASSERT_EQ(std::memcmp(rec->data() + b * 2352, want.data(), 2352), 0) << "block " << first + b;
        }
    }
    // Past the lead-out: refused, not silence.
    rec->firstAddress = disc.leadout() - 2;
    rec->blocks = 5;
    // Two blocks exist before the lead-out, but the whole request fails instead of returning a
    // short read.
    EXPECT_FALSE(r->ReadAudioBlocks(rec));
    EXPECT_EQ(r->GetLastError(), SenseEndOfMedium);
}

TEST_F(DiscReaderTest, AnUnreadableBlockFailsWithItsAddress)
{
    disc.tracks = { { 0, 100 } };
    // The fault goes to the scripted disc through driveExtras, under faults.failReadAtBlock.
    auto* faults = new juce::DynamicObject();
    faults->setProperty("failReadAtBlock", 60);
    auto* extras = new juce::DynamicObject();
    extras->setProperty("faults", juce::var(faults));
    disc.driveExtras = juce::var(extras);
    auto r = reader();
    std::vector<unsigned char> mem(sizeof(ReadBuffer) + 26 * 2352);
    auto* rec = reinterpret_cast<ReadBuffer*>(mem.data());
    *rec = {};
    rec->dataSize = 26 * 2352;
    rec->blockSize = 2352;
    rec->firstAddress = 52;
    rec->blocks = 26;
    EXPECT_FALSE(r->ReadAudioBlocks(rec));
    // The reader rewrites blocks to the count read before the failing block: 60 - 52 = 8, so
    // bytesRead is 8 * 2352 = 18816.
    EXPECT_EQ(rec->blocks, 8);   // 52..59 were read
    EXPECT_EQ(rec->bytesRead, 8 * 2352);
    EXPECT_EQ(r->GetLastError(), SenseReadError);
}

TEST_F(DiscReaderTest, CDTextFromLibburnPacks)
{
    disc.tracks = { { 0, 100, {}, "", "First Song", "Ann" }, { 0, 100, {}, "", "", "Bob" },
                    { 0, 100, {}, "", "Caf\xe9", "Bob" } };
    disc.albumTitle = "The Album";
    disc.albumPerformer = "Various";
    auto r = reader();
    // The disc sets an album title and performer, so CD-TEXT support and the text itself are both
    // expected.
    ASSERT_TRUE(r->GetCDTextSupport());
    ICDText* t = nullptr;
    ASSERT_TRUE(r->ReadCDText(&t));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetLanguage(), 9);
    // Track number 0 addresses the album-level texts; tracks 1 to 3 follow the order of
    // disc.tracks.
    EXPECT_EQ(text(t, CDTextTitle, 0), u"The Album");
    EXPECT_EQ(text(t, CDTextPerformer, 0), u"Various");
    EXPECT_EQ(text(t, CDTextTitle, 1), u"First Song");
    // An empty title stays with its own track (libcdio would move the next one up).
    EXPECT_EQ(text(t, CDTextTitle, 2), u"");
    EXPECT_EQ(text(t, CDTextTitle, 3), u"Caf\u00e9");
    EXPECT_EQ(text(t, CDTextPerformer, 3), u"Bob");
    t->Release();
}

TEST_F(DiscReaderTest, NoMediumNoCDTextAndNoDisc)
{
    disc.tracks = { { 0, 100 } };
    disc.cdText = false;
    auto r = reader();
    ICDText* t = nullptr;
    EXPECT_FALSE(r->ReadCDText(&t));
    EXPECT_EQ(t, nullptr);
    // A disc without CD-TEXT is not an error: ReadCDText returns false, leaves the pointer null
    // and keeps the last error at 0.
    EXPECT_EQ(r->GetLastError(), 0);

    // Removing the cue sheet leaves a folder with no disc, which a new reader reports as
    // SenseNoMedium on its first query.
    folder.getChildFile("disc.cue").deleteFile();
    DiscReader empty({ true, folder.getFullPathName().toStdString() });
    unsigned char info[16];
    EXPECT_FALSE(empty.ReadSessionInfo(info));
    EXPECT_EQ(empty.GetLastError(), SenseNoMedium);
}

TEST_F(DiscReaderTest, ADiscWhoseCDTextFileIsTooShortIsRefused)
{
    disc.tracks = { { 0, 100 } };
    disc.albumTitle = "Album";   // the sheet names disc.cdt
    // reader() is called only to write the disc files; its reader is discarded before the CD-TEXT
    // file is shortened.
    reader();
    folder.getChildFile("disc.cdt").replaceWithData("\x80\x00", 2);
    // A fresh reader opens the changed folder; the error detail must name the file and its byte
    // count.
    DiscReader r({ true, folder.getFullPathName().toStdString() });
    unsigned char info[16];
    EXPECT_FALSE(r.ReadSessionInfo(info));
    EXPECT_EQ(r.GetLastError(), SenseBadCueSheet);
    EXPECT_NE(r.GetLastErrorDetail().find("CDTEXTFILE \"disc.cdt\": 2 bytes, shorter than any CD-TEXT file"),
              std::string::npos)
        << r.GetLastErrorDetail();
}

// The bisection on its own: every change found, with few reads, on a disc
// of 20 tracks whose Q sub-channel is made up.
TEST(SubchannelScanTest, FindsEveryPregapAndIndexPoint)
{
    // Each truth track has an inclusive start..end block range, its index 1 block, and the blocks
    // where indexes 2 and up begin.
    struct T { int start, index1, end; std::vector<int> idx; };
    std::vector<T> truth;
    int at = 0;
    for (int n = 1; n <= 20; ++n)
    {
        T t;
        t.start = at;
        // Pregaps vary with n: n = 2 gives 150 blocks, n = 3 gives 1, n = 4 gives 75, and n = 6,
        // 12 and 18 give 0, so index 1 sometimes falls on the track's first block.
        t.index1 = at + (n == 1 ? 0 : (n % 3) * 75 + (n % 2));
        // Each track gets n % 4 extra index points, from 0 to 3; e.g. track 3 has them at index1 +
        // 103, + 880 and + 1657.
        for (int k = 0; k < n % 4; ++k)
            t.idx.push_back(t.index1 + 100 + k * 777 + n);
        t.end = t.index1 + 4000 + n * 13 - 1;
        truth.push_back(t);
        // Tracks are back to back, so after the loop at is one past the last track's end and is
        // passed to the scan as the lead-out.
        at = t.end + 1;
    }
    std::vector<DiscToc::Track> toc;
    // The TOC gives only each track's number and index 1 address; pregap starts, ends and index
    // points must come from the sub-channel.
    for (int n = 0; n < 20; ++n)
        toc.push_back({ n + 1, 1, truth[(size_t) n].index1, true });

    SubchannelScan scan;
    int reads = 0;
    // Simulated Q read: finds the track holding lba, reports index 0 before index 1, and otherwise
    // 1 plus the index points already passed; blocks outside every track fail.
    scan.readQ = [&](int lba, SubQ& q) {
        ++reads;
        for (size_t i = 0; i < truth.size(); ++i)
            if (lba >= truth[i].start && lba <= truth[i].end)
            {
                q.track = (int) i + 1;
                q.index = lba < truth[i].index1 ? 0 : 1;
                for (int p : truth[i].idx)
                    q.index += lba >= p ? 1 : 0;
                q.lba = lba;
                return true;
            }
        return false;
    };
    std::vector<SubchannelScan::Track> out;
    ASSERT_EQ(scan.scan(toc, at, out), JobOutcome::done);
    ASSERT_EQ(out.size(), 20u);
    for (size_t i = 0; i < 20; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(out[i].start, truth[i].start);
        EXPECT_EQ(out[i].index1, truth[i].index1);
        EXPECT_EQ(out[i].end, truth[i].end);
        EXPECT_EQ(out[i].indexes, truth[i].idx);
    }
    // The bound works out to 600 reads, against more than 80,000 blocks on this disc.
    EXPECT_LT(reads, 20 * 2 + 40 * 14);
}

// The real drive's path (paranoia, TOC through libcdio) run on an image.
TEST_F(DiscReaderTest, ParanoiaReadsTheSameBytesAsTheDisc)
{
    disc.tracks = { { 0, 120 }, { 75, 90 } };
    ASSERT_TRUE(disc.write(folder));
    // The drive medium opens the cue sheet written by the scripted disc directly, without
    // DiscReader.
    CdioDriveMedium drive(folder.getChildFile("disc.cue").getFullPathName().toStdString());
    DiscToc toc;
    ASSERT_TRUE(drive.readToc(toc));
    ASSERT_EQ(toc.tracks.size(), 2u);
    // The TOC start of track 2 is its index 1 address, not the start of its pregap.
    EXPECT_EQ(toc.tracks[1].start, disc.index1Of(1));
    EXPECT_EQ(toc.sessions[0].leadout, disc.leadout());
    // got has room for the whole disc, and the two reads fill it back to back, split at block 100.
    std::vector<unsigned char> got((size_t) disc.leadout() * 2352), want(2352);
    ASSERT_TRUE(drive.readAudio(0, 100, got.data()));
    ASSERT_TRUE(drive.readAudio(100, disc.leadout() - 100, got.data() + 100 * 2352));
    for (int b = 0; b < disc.leadout(); ++b)
    {
        ScriptedDisc::blockAudio(b, want.data());
        ASSERT_EQ(std::memcmp(got.data() + (size_t) b * 2352, want.data(), 2352), 0) << "block " << b;
    }
}

// Packs straight from a disc: a tab repeats the previous track's text, a
// text is cut at 160 characters, and packs of tracks past 99 are dropped.
TEST(CDTextPackReaderTest, TabsLengthsAndTrackNumbersFromTheDisc)
{
    std::vector<uint8_t> packs;
    // Builds one 18-byte pack: type, track, sequence number and a zero byte, then up to 12 payload
    // bytes; shorter payloads and the last two bytes stay zero.
    auto pack = [&](int type, int track, int seq, const std::vector<uint8_t>& payload) {
        std::vector<uint8_t> p(18, 0);
        p[0] = (uint8_t) type;
        p[1] = (uint8_t) track;
        p[2] = (uint8_t) seq;
        p[3] = 0;
        for (size_t i = 0; i < 12 && i < payload.size(); ++i)
            p[4 + i] = payload[i];
        packs.insert(packs.end(), p.begin(), p.end());
    };
    auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    // Titles: disc "AB", track 1 "Song", track 2 a tab (same as track 1).
    pack(0x80, 0, 0, bytes(std::string("AB\0Song\0\t\0", 10)));
    // Performer of track 0: 200 characters in 17 packs (12 bytes each) + the end.
    int seq = 1;
    const std::string longText(200, 'x');
    // 200 characters plus the terminating zero make 201 bytes, which take 17 packs with sequence
    // numbers 1 to 17.
    std::string run = longText + std::string("\0", 1);
    for (size_t at = 0; at < run.size(); at += 12, ++seq)
        pack(0x81, 0, seq, bytes(run.substr(at, 12)));
    // A text whose first track is past 99 says nothing.
    pack(0x82, 120, seq++, bytes(std::string("Ghost\0", 6)));
    // Size information: ISO 8859-1, tracks 1..2, language 9 for block 0.
    std::vector<uint8_t> info(36, 0);
    info[0] = 0x00;
    info[1] = 1;
    info[2] = 2;
    info[28] = 9;
    // The 36 bytes of size information go out as three packs whose track field is 0, 1 and 2.
    for (int k = 0; k < 3; ++k)
        pack(0x8F, k, seq++, std::vector<uint8_t>(info.begin() + k * 12, info.begin() + k * 12 + 12));

    const auto blocks = CDTextPackReader::decode(packs.data(), packs.size());
    // choose picks one of the decoded blocks; the test needs it to find one.
    const auto* b = CDTextPackReader::choose(blocks);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->language, 9);
    EXPECT_EQ(b->texts.at(0x80).at(0), u"AB");
    EXPECT_EQ(b->texts.at(0x80).at(1), u"Song");
    EXPECT_EQ(b->texts.at(0x80).at(2), u"Song");
    EXPECT_EQ(b->texts.at(0x81).at(0), std::u16string(160, u'x'));
    EXPECT_EQ(b->texts.count(0x82), 0u);

    // A cut pack list or garbage decodes to what is there, without reading past it.
    const auto part = CDTextPackReader::decode(packs.data(), 17);
    EXPECT_TRUE(part.empty());
}

// manifest.json is outside input: what makes no disc is refused, and so are
// numbers and nesting the framework's parser cannot take.
TEST(VirtualDiscManifestTest, RefusesWhatMakesNoDisc)
{
    // A one-session audio manifest with two tracks; each bad case below is this text with one
    // field changed.
    const juce::String good = R"({"mcn": "4006381333931", "sessions": [{"number": 1, "type": "audio", "start": 0,
        "leadout": 300, "tracks": [{"number": 1, "start": 0, "index1": 0, "end": 99, "indexes": [50]},
        {"number": 2, "start": 100, "index1": 150, "end": 299, "indexes": []}]}]})";
    VirtualDiscManifest m;
    ASSERT_TRUE(m.parse(good)) << m.error;
    ASSERT_EQ(m.sessions.size(), 1u);
    EXPECT_EQ(m.findTrack(1)->indexes, std::vector<int> { 50 });
    EXPECT_EQ(m.findTrack(2)->index1, 150);

    // E.g. track 2 starting at 99 overlaps track 1, which ends at 99; an end of 300 reaches the
    // lead-out of 300; an index point at 100 lies past track 1's end of 99.
    const std::vector<std::pair<const char*, juce::String>> bad = {
        { "not JSON", "{sessions" },
        { "no sessions", R"({"sessions": []})" },
        { "index 1 before the track", good.replace("\"index1\": 150", "\"index1\": 90") },
        { "track past the lead-out", good.replace("\"end\": 299", "\"end\": 300") },
        { "index points out of order", good.replace("[50]", "[60, 55]") },
        { "index point past the track", good.replace("[50]", "[100]") },
        { "overlapping tracks", good.replace("\"start\": 100", "\"start\": 99") },
        { "a number too long", good.replace("\"leadout\": 300", "\"leadout\": 66666666666666666666666") },
        { "a fraction", good.replace("\"end\": 99", "\"end\": 99.5") },
        { "an exponent too long", good.replace("\"indexes\": []", "\"indexes\": [2E3000000000]") },
        { "nested too deeply", good.replace("\"indexes\": []", "\"indexes\": " + juce::String::repeatedString("[", 5000)) },
    };
    // The same manifest object parses every bad text after the good one, so an earlier success
    // must not let a later text through.
    for (const auto& [name, text] : bad)
        EXPECT_FALSE(m.parse(text)) << name;
}

// What the framework's JSON parser would overflow on never reaches it: long
// numbers and exponents, and deep nesting (it recurses once per level);
// digits and brackets in quotes, short exponents and our own depth do.
TEST(JsonFileTest, TextsTheParserCannotTakeAreRefused)
{
    using R = JsonFile::Refusal;
    // Builds levels opening brackets followed by as many closing ones.
    const auto nested = [](int levels) {
        return std::string((size_t) levels, '[') + std::string((size_t) levels, ']');
    };
    // Digits and brackets inside strings, including after an escaped quote, are not counted; only
    // bare numbers and real nesting are refused. The last case expects 41 opening brackets to
    // exceed maxDepth.
    const std::vector<std::pair<std::string, R>> cases = {
        { R"({"blocks": 359849, "rate": 1.5e+10, "small": 2E-3})", R::none },
        { R"({"name": "Writer 12345678901234567890 e1234567"})", R::none },
        { R"({"escaped": "a \" 1e99999 \" b", "n": 1})", R::none },
        { R"({"n": 1234567890123456})", R::longNumber },
        { R"([2E3000000000])", R::longNumber },
        { R"({"n": -1.0e-1234})", R::longNumber },
        { R"({"n": 1.e99999})", R::longNumber },
        { R"({"sessions": [{"tracks": [{"indexes": [150, 300]}]}]})", R::none },
        { R"({"name": ")" + std::string(5000, '[') + R"("})", R::none },
        { nested(JsonFile::maxDepth), R::none },
        { nested(JsonFile::maxDepth + 1), R::deepNesting },
        { std::string(20000, '['), R::deepNesting },
        { "[" + std::string(40, '{') + "]", R::deepNesting },
    };
    for (const auto& [text, refusal] : cases)
    {
        const juce::String json(text.c_str());
        EXPECT_EQ(JsonFile::check(json), refusal) << text.substr(0, 80);
        // Each refused text must also make parse return void.
        if (refusal != R::none)
            EXPECT_TRUE(JsonFile::parse(json).isVoid()) << text.substr(0, 80);
    }
}

// Files: the framework's parser reads on past a zero byte and takes stray
// bytes of broken UTF-8 for ASCII ("\xb3" for "3"), so such files are refused
// whole.
TEST(JsonFileTest, FilesWithZeroBytesOrBrokenUTF8AreRefused)
{
    const auto folder = TestEnvironment::freshFolder("json-file");
    const auto file = folder.getChildFile("drive.json");
    // Only the first case is a good file, with valid UTF-8 and no zero byte; the others hold a
    // zero byte, broken UTF-8 or nothing at all.
    const std::vector<std::pair<std::string, bool>> cases = {
        { std::string("{\"name\": \"Caf\xc3\xa9\", \"blocks\": 359849}"), true },
        { std::string("{\"a\": 1}") + '\0' + "]", false },
        { std::string("[-") + '\0' + std::string(40, '9') + "]", false },
        { std::string("[1") + std::string(30, '\xb3') + "]", false },
        { std::string("{\"name\": \"\xca\"}"), false },
        { std::string(), false },
    };
    for (const auto& [bytes, good] : cases)
    {
        ASSERT_TRUE(file.replaceWithData(bytes.data(), bytes.size()));
        // On failure the bytes are printed in hex, since they may not print as text.
        EXPECT_EQ(JsonFile::load(file).isVoid(), ! good) << juce::String::toHexString(bytes.data(), (int) bytes.size());
    }
    // A missing file loads as void as well.
    EXPECT_TRUE(JsonFile::load(folder.getChildFile("missing.json")).isVoid());
}
