/*
 * Checks DDPReader against control files built in memory. HandSet makes a set of one or more
 * tracks with DDPRecords and keeps DDPID, DDPMS and PQDESCR as plain strings, so a test can
 * overwrite any field at its byte offset. The texts are only enciphered and stored when put or
 * read is called, so every edit made before that call reaches the files. Each malformed case
 * spoils one field and expects the exact error text. The other tests cover missing and lower-case
 * file names, a long pregap with an MCN conflict, a row that lies before its image and a CD-TEXT
 * stream that must be refused.
 */
#include <gtest/gtest.h>

#include "app/RunKey.h"
#include "model/CDItem.h"
#include "model/ControlFileCipher.h"
#include "model/DDPReader.h"
#include "model/DDPRecords.h"
#include "support/RecordingPrompter.h"
#include "support/TestEnvironment.h"

namespace
{
using PQ = DDPRecords::PQEntry;
using Stream = DDPRecords::StreamEntry;

// A hand-made set: N tracks in one audio image of `frames` frames.
struct HandSet
{
    // The same cipher enciphers the control files in put and deciphers them in DDPReader::read;
    // the "wrong key" case swaps it for a single put and then restores it.
    std::unique_ptr<juce::BlowFish> cipher = RunKey::makeCipher("0123abcd");
    juce::File folder = TestEnvironment::freshFolder("ddp-hand");
    // Plain texts of DDPID, DDPMS and PQDESCR. They stay editable until put enciphers a copy of
    // them.
    std::string id, ms, pq;

    static std::string str(const juce::MemoryBlock& b) { return b.toString().toStdString(); }

    // Track t's index 1 lies at 150 + (t - 1) * trackFrames, so with the defaults track 2 starts
    // at frame 250 and the lead-out at 350. PQDESCR holds a lead-in carrying the MCN, track 1's
    // index 0 at frame 0 with an ISRC, one index-1 row per track and two lead-outs. DDPMS holds
    // one PQ record and one audio record.
    HandSet(int tracks = 2, int trackFrames = 100)
    {
        juce::MemoryBlock b;
        juce::String e;
        DDPRecords::makeIdentifierRecord(b, "4006381333931", false, e);
        id = str(b);
        b.reset();
        DDPRecords::appendPQRecord(b, { PQ::Kind::leadIn, 0, 0, CDDuration(0), false, {}, "4006381333931" }, e);
        DDPRecords::appendPQRecord(b, { PQ::Kind::row, 1, 0, CDDuration(0), false, "GBAYE6700012", {} }, e);
        for (int t = 1; t <= tracks; ++t)
            DDPRecords::appendPQRecord(b, { PQ::Kind::row, t, 1, CDDuration(150 + (t - 1) * trackFrames), false, {}, {} }, e);
        const int end = 150 + tracks * trackFrames;
        DDPRecords::appendPQRecord(b, { PQ::Kind::leadOut, 0, 0, CDDuration(end), false, {}, {} }, e);
        DDPRecords::appendPQRecord(b, { PQ::Kind::leadOut, 0, 0, CDDuration(end), false, {}, {} }, e);
        pq = str(b);
        b.reset();
        // The PQ stream's length is the byte size of the PQ text, while the audio stream's length
        // is in frames (end).
        DDPRecords::appendStreamRecord(b, { Stream::Kind::pq, (juce::int64) pq.size(), 0, {} }, e);
        DDPRecords::appendStreamRecord(b, { Stream::Kind::audio, end, 0, "IMAGE.DAT" }, e);
        ms = str(b);
        // The image is end frames of 2352 zero bytes, so it covers the disc from frame 0, pregap
        // included.
        folder.getChildFile("IMAGE.DAT").replaceWithData(juce::MemoryBlock((size_t) end * 2352, true).getData(),
                                                          (size_t) end * 2352);
    }

    // Only a copy is enciphered, so the plain member text stays as it was and can be spoilt and
    // written again.
    void put(const char* name, const std::string& text)
    {
        juce::MemoryBlock b(text.data(), text.size());
        ControlFileCipher::encipher(*cipher, b.getData(), b.getSize());
        folder.getChildFile(name).replaceWithData(b.getData(), b.getSize());
    }

    // All three control files are written from their current texts, so any spoil made before this
    // call takes effect. The folder is then read back.
    DDPReader::Result read()
    {
        put("DDPID", id);
        put("DDPMS", ms);
        put("PQDESCR", pq);
        return DDPReader::read(folder, *cipher);
    }

    // The stream record at i with a field replaced.
    void setStream(int record, int offset, const std::string& value) { ms.replace((size_t) (record * 128 + offset), value.size(), value); }
    // PQ records are 64 bytes each. Offset 4 is the track number, 10 the mmssff time and 32 the
    // UPC/EAN field, so setPQ(2, 10, "050000") moves record 3 to 05:00:00.
    void setPQ(int record, int offset, const std::string& value) { pq.replace((size_t) (record * 64 + offset), value.size(), value); }
    // Copies a whole 128-byte record, for the cases that append extra streams.
    std::string streamRecord(int i) const { return ms.substr((size_t) i * 128, 128); }
};
}

// With 3 tracks of 100 frames, track 3 starts at 150 + 2 * 100 = 350. The image begins at disc
// frame 0, so its file offset is 350 as well.
TEST(DDPReader, AHandMadeSetReadsBack)
{
    HandSet s(3);
    auto r = s.read();
    ASSERT_TRUE(r.ok) << r.errorText();
    EXPECT_TRUE(r.messages.empty());
    ASSERT_EQ(r.items.size(), 3);
    EXPECT_EQ(r.mcn, "4006381333931");
    // Track 1's index-0 row is not among the items; its ISRC comes back as pregapISRC.
    EXPECT_EQ(r.pregapISRC, "GBAYE6700012");
    EXPECT_EQ(r.items[2]->fileOffset.getTimeInFrames(), 350);
    EXPECT_EQ(r.items[2]->length.getTimeInFrames(), 100);
}

// When a case cuts PQDESCR, it also rewrites the PQ record's DSL (offset 14) to the new size, so
// the intended error is the one reached. For example, 4 records give 4 * 64 = 256, 6 * 64 - 10
// gives 374, and 1 + 2 records give 192.
TEST(DDPReader, MalformedSetsGiveTheirMessages)
{
    struct Case
    {
        const char* name;
        std::function<void(HandSet&)> spoil;
        const char* message;
    };
    // DDPMS offsets follow the stream layout: 14 is DSL, 22 DSS, 30 SUB, 38 the CD mode, 74 the
    // 17-character file name and 91 NEW, where the data record carries S. Record 0 is the PQ
    // stream and record 1 the audio image.
    const std::vector<Case> cases = {
        { "level", [](HandSet& s) { s.id.replace(0, 8, "DDP 3.00"); }, "This is not a valid DDP 1.00, 1.01 or 2.00 fileset." },
        { "short DDPID", [](HandSet& s) { s.id.resize(12); }, "This is not a valid DDP 1.00, 1.01 or 2.00 fileset." },
        { "wrong key", [](HandSet& s) { s.cipher = RunKey::makeCipher("89abcdef"); s.put("DDPID", s.id); s.cipher = RunKey::makeCipher("0123abcd"); },
          "This is not a valid DDP 1.00, 1.01 or 2.00 fileset." },
        { "SUB", [](HandSet& s) { s.setStream(0, 30, "PQ-DESCR"); }, "Invalid SUB identifier PQ-DESCR in DDPMS file." },
        { "CD mode", [](HandSet& s) { s.setStream(1, 38, "20"); }, "CD Mode 20 not supported." },
        { "data on audio session", [](HandSet& s) { s.setStream(1, 38, "10"); }, "Data image found on same session as audio image." },
        { "first not audio", [](HandSet& s) { s.setStream(1, 38, "10"); s.setStream(1, 91, "S"); }, "First session is not an audio session." },
        { "no image", [](HandSet& s) { s.ms.resize(128); }, "No data image found in DDPMS file." },
        { "truncated DDPMS", [](HandSet& s) { s.ms.resize(200); }, "The DDPMS file is truncated: its last stream record is incomplete." },
        { "path in name", [](HandSet& s) { s.setStream(1, 74, "../IMAGE.DAT     "); }, "Invalid image file name \"../IMAGE.DAT\" in DDPMS file." },
        { "dot dot", [](HandSet& s) { s.setStream(1, 74, "..               "); }, "Invalid image file name \"..\" in DDPMS file." },
        { "PQ name with path", [](HandSet& s) { s.setStream(0, 74, "/etc/passwd      "); }, "Invalid file name \"/etc/passwd\" in DDPMS file." },
        { "bad number", [](HandSet& s) { s.setStream(1, 14, "12x45678"); }, "Invalid length \"12x45678\" in DDPMS file." },
        { "101 streams", [](HandSet& s) { for (int i = 0; i < 100; ++i) s.ms += s.streamRecord(1); },
          "The DDPMS file lists more than 100 image streams." },
        { "image missing", [](HandSet& s) { s.folder.getChildFile("IMAGE.DAT").deleteFile(); }, "Invalid or non-existing image file IMAGE.DAT." },
        { "image length", [](HandSet& s) { s.folder.getChildFile("IMAGE.DAT").replaceWithText("x"); },
          "File IMAGE.DAT has a different length than as specified in the DDPMS file." },
        { "PQ missing", [](HandSet& s) { s.setStream(0, 74, "PQ2              "); }, "Invalid or non-existing PQ file PQ2." },
        { "CD-TEXT missing", [](HandSet& s) {
              // A 10-byte CD-TEXT stream record goes first in DDPMS, but no CDTEXT.BIN is written,
              // so the default name that record carries does not exist.
              juce::MemoryBlock b; juce::String e;
              DDPRecords::appendStreamRecord(b, { Stream::Kind::cdText, 10, 0, {} }, e);
              s.ms = b.toString().toStdString() + s.ms; },
          "Invalid or non-existing CD-Text file CDTEXT.BIN." },
        { "no lead-out", [](HandSet& s) { s.pq.resize(4 * 64); s.setStream(0, 14, "00000256"); },
          "No leadout (AA) packet found in PQ descriptor file PQDESCR." },
        { "truncated PQ", [](HandSet& s) { s.pq.resize(6 * 64 - 10); s.setStream(0, 14, "00000374"); },
          "The PQ descriptor file PQDESCR is truncated: its last record is incomplete." },
        { "no audio track", [](HandSet& s) { s.pq = s.pq.substr(0, 64) + s.pq.substr(4 * 64); s.setStream(0, 14, "00000192"); },
          "No audio track found in PQ descriptor file PQDESCR." },
        { "garbage time", [](HandSet& s) { s.setPQ(2, 12, "x1"); }, "Invalid entry in PQ descriptor file PQDESCR (record 3)." },
        { "out of order", [](HandSet& s) { s.setPQ(2, 10, "050000"); }, "The entries of PQ descriptor file PQDESCR are not in time order." },
        { "more images than tracks", [](HandSet& s) {
              // Twelve more copies of the audio record give 13 audio images for two tracks.
              for (int i = 0; i < 12; ++i) s.ms += s.streamRecord(1); },
          "There are more audio image files than audio tracks." },
        { "more tracks than images", [](HandSet& s) { s.ms += s.streamRecord(1); s.setPQ(4, 4, "03"); },
          "There are more audio tracks than audio image files." },
        { "more tracks than audio images beside a data image", [](HandSet& s) {
              // Three streams, two of them audio: three tracks need three audio images.
              s.ms += s.streamRecord(1);
              // The data stream has length 0 and starts at frame 500. Its default name IMAGE02.DAT
              // is created as an empty file, so its existence and length pass and only the track
              // count fails.
              juce::MemoryBlock b; juce::String e;
              DDPRecords::appendStreamRecord(b, { Stream::Kind::data, 0, 500, {} }, e);
              s.ms += b.toString().toStdString();
              s.folder.getChildFile("IMAGE02.DAT").create();
              // Record 4, the first lead-out, is turned into a row of track 3.
              s.setPQ(4, 4, "03"); },
          "There are more audio tracks than audio image files." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        HandSet s;
        // DDPID is written before the spoil so that "wrong key" can overwrite it. For every other
        // case, read() writes it again anyway.
        s.put("DDPID", s.id);
        c.spoil(s);
        // "wrong key" writes DDPID itself.
        if (juce::String(c.name) == "wrong key")
        {
            // read() would rewrite DDPID with the right key, so this case stores the other two
            // files by hand.
            s.put("DDPMS", s.ms);
            s.put("PQDESCR", s.pq);
            auto r = DDPReader::read(s.folder, *s.cipher);
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.errorText(), c.message);
            continue;
        }
        auto r = s.read();
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.errorText(), c.message);
    }
}

TEST(DDPReader, MissingControlFilesAndLowerCaseNames)
{
    HandSet s;
    s.put("DDPMS", s.ms);
    // Only IMAGE.DAT exists from the constructor, so with DDPMS alone the reader reports the
    // missing DDPID first.
    EXPECT_EQ(DDPReader::read(s.folder, *s.cipher).errorText(), "File not found: DDPID.");
    s.put("DDPID", s.id);
    s.folder.getChildFile("DDPMS").deleteFile();
    EXPECT_EQ(DDPReader::read(s.folder, *s.cipher).errorText(), "File not found: DDPMS.");

    // Every name in lower case: found ignoring case, rows name the real file.
    HandSet lower;
    // read() is called here only to write the control files; its result is not checked.
    lower.read();
    for (auto name : { "DDPID", "DDPMS", "PQDESCR", "IMAGE.DAT" })
        lower.folder.getChildFile(name).moveFileTo(lower.folder.getChildFile(juce::String(name).toLowerCase()));
    auto r = DDPReader::read(lower.folder, *lower.cipher);
    ASSERT_TRUE(r.ok) << r.errorText();
    // The row names the file as it is on disk, not as DDPMS spells it.
    EXPECT_EQ(r.items.getFirst()->fileName, "image.dat");
}

TEST(DDPReader, PregapLongerThanTwoSecondsAndMCNConflict)
{
    HandSet s(1);
    // With one track, record 2 is track 1's index 1. 00:02:50 is 2 * 75 + 50 = 200 frames, so the
    // first 150 frames stay the pregap and an index-0 row of 50 frames starting at image offset
    // 150 comes first.
    s.setPQ(2, 10, "000250");  // index 1 at 200 frames: 50 frames of pause remain
    // The lead-in's UPC field at offset 32 gets a code that differs from DDPID's. The reader keeps
    // the PQ value and reports the conflict in one message.
    s.setPQ(0, 32, "0036000291452");
    // Offset 8 of DDPID is its 13-character UPC field.
    s.id.replace(8, 13, "4006381333931");
    s.setPQ(3, 10, "000340");
    auto r = s.read();
    ASSERT_TRUE(r.ok) << r.errorText();
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].text, "Different MCN/UPC found in DDPID and PQDESCR, the value found in the PQDESCR will be used.");
    EXPECT_EQ(r.mcn, "0036000291452");
    ASSERT_EQ(r.items.size(), 2);
    EXPECT_EQ(r.items[0]->index, 0);
    EXPECT_EQ(r.items[0]->length.getTimeInFrames(), 50);
    EXPECT_EQ(r.items[0]->fileOffset.getTimeInFrames(), 150);
}

TEST(DDPReader, ARowBeforeItsImageStartsHasNoFile)
{
    // The audio stream starts at disc time 200 frames: the pregap record and
    // track 1 (150) lie before it, track 2 (250) 50 frames into the image.
    HandSet s(2);
    // Sets the audio record's DSS, its disc start, to frame 200.
    s.setStream(1, 22, "00000200");
    auto r = s.read();
    ASSERT_TRUE(r.ok) << r.errorText();
    ASSERT_EQ(r.items.size(), 2);
    EXPECT_EQ(r.items[0]->track, 1);
    EXPECT_EQ(r.items[0]->fileName, "");
    EXPECT_EQ(r.items[0]->fileDir, "");
    // A row lying wholly before the image gets no file and offset 0, but keeps its length of 100
    // frames.
    EXPECT_EQ(r.items[0]->fileOffset.getTimeInFrames(), 0);
    EXPECT_EQ(r.items[0]->length.getTimeInFrames(), 100);
    EXPECT_EQ(r.items[1]->fileName, "IMAGE.DAT");
    // Track 2 at frame 250 lies 250 - 200 = 50 frames into the image.
    EXPECT_EQ(r.items[1]->fileOffset.getTimeInFrames(), 50);
}

TEST(DDPReader, ARunOfSameAsPreviousCharactersInItsCDTextIsRefusedQuickly)
{
    // CD-TEXT whose title is "AB" and 34 "same as previous" characters: the
    // set reads, the CD-TEXT is refused with one box (each such character
    // used to double the title, into gigabytes).
    HandSet s(1);
    juce::MemoryBlock b;
    juce::String e;
    std::string cdText;
    {
        // "AB" plus 34 bytes of 0x09 makes 36 bytes, exactly three packs of 12 text bytes.
        std::vector<uint8_t> title { 'A', 'B' };
        title.insert(title.end(), 34, 0x09);
        std::vector<uint8_t> packs;
        // Each pack is 18 bytes: type, track, sequence number, a zero byte, 12 text bytes and two
        // trailing bytes left zero by the initializer.
        auto add = [&](uint8_t type, uint8_t track, uint8_t seq, const uint8_t* text) {
            uint8_t p[18] = { type, track, seq, 0 };
            std::copy(text, text + 12, p + 4);
            packs.insert(packs.end(), p, p + 18);
        };
        for (uint8_t i = 0; i < 3; ++i)
            add(0x80, 0, i, title.data() + i * 12);
        // The three 0x8F packs get these fixed contents. The title packs take sequence numbers 0
        // to 2 and these packs take 3 to 5.
        const uint8_t size0[12] = { 0, 1, 1, 0, 3 }, size1[12] = { 0, 0, 0, 0, 0, 0, 0, 3, 5 }, size2[12] = { 0, 0, 0, 0, 9 };
        add(0x8F, 0, 3, size0);
        add(0x8F, 1, 4, size1);
        add(0x8F, 2, 5, size2);
        // One zero byte follows the six packs: 6 * 18 + 1 = 109, as the assertion below checks.
        packs.push_back(0);
        cdText.assign(packs.begin(), packs.end());
    }
    ASSERT_EQ(cdText.size(), 109u);
    s.folder.getChildFile("CDTEXT.BIN").replaceWithData(cdText.data(), cdText.size());
    // The CD-TEXT record is appended after the PQ and audio records, with the stream's byte
    // length.
    DDPRecords::appendStreamRecord(b, { Stream::Kind::cdText, (juce::int64) cdText.size(), 0, {} }, e);
    s.ms += HandSet::str(b);
    s.put("DDPID", s.id);
    s.put("DDPMS", s.ms);
    s.put("PQDESCR", s.pq);

    CDItem cd;
    RecordingPrompter prompter;
    prompter.acknowledge();
    // importDDP still succeeds. Only the CD-TEXT is dropped, with a single message, so the disc
    // title stays empty.
    EXPECT_TRUE(cd.importDDP(s.folder, s.cipher.get(), prompter));
    EXPECT_EQ(prompter.messages(),
              juce::StringArray({ "The CD-TEXT file CDTEXT.BIN cannot be read: The CD Text file is damaged: a TITLE text is longer than 160 characters." }));
    EXPECT_EQ(cd.discTitle, "");
}
