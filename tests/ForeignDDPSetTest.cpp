// Sets of other writers: read (DDPReader with plain control files), verified
// (DDPSetVerifier against md5sum's own lists) and loaded into a project
// (DDPSetLoader), each fixture written byte by byte from the record layout.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "model/CDItem.h"
#include "model/CDTextFile.h"
#include "model/DDPReader.h"
#include "model/DDPSetLoader.h"
#include "model/DDPSetVerifier.h"
#include "model/SourceReader.h"
#include "report/LevelMeter.h"
#include "support/ForeignDDPSet.h"

namespace
{
// The disc frame the image holds at a row's file offset (the fixture writes
// each frame's own number into it).
int frameAt(const IndexItem& row)
{
    // Reads a 32-bit integer (readInt is little-endian) at the row's offset, where each CD audio
    // frame takes 2352 bytes. Returns -1 when that position cannot be reached.
    juce::FileInputStream in(row.getFile());
    if (! in.setPosition((juce::int64) row.fileOffset.getTimeInFrames() * 2352))
        return -1;
    return in.readInt();
}

// Every row of the project lies at the frame the set gives it: its disc start
// (the pregap row's 150 frames and the lengths before it) is the frame its
// image place holds. Returns the starts of the rows by (track, index).
std::map<std::pair<int, int>, int> checkRows(const CDItem& cd, int imageFirstFrame)
{
    std::map<std::pair<int, int>, int> starts;
    // Disc time starts after the pregap row, so the first row begins at frame 150.
    int at = cd.pregapItem->length.getTimeInFrames();
    EXPECT_EQ(at, 150);
    for (auto& row : cd.items)
    {
        starts[{ row->track, row->index }] = at;
        // Rows that begin before the image's first frame are not in the image. Only rows at or
        // after it must have a file whose frame matches.
        if (at >= imageFirstFrame)
        {
            EXPECT_TRUE(row->hasFile()) << "track " << row->track << " index " << row->index;
            if (row->hasFile())
                EXPECT_EQ(frameAt(*row), at) << "track " << row->track << " index " << row->index;
        }
        at += row->length.getTimeInFrames();
    }
    return starts;
}

// Writes a small project's CD-Text through CDTextFile::write to a temporary file, reads the bytes
// back and deletes the file, so a set can carry a real stream.
juce::MemoryBlock cdTextOf(const std::vector<std::string>& titles)
{
    CDItem cd;
    cd.discTitle = "Foreign Disc";
    cd.discPerformer = "Studio";
    cd.language = 9;
    for (size_t t = 0; t < titles.size(); ++t)
    {
        auto row = makeIndexItem();
        row->track = (int) t + 1;
        row->index = 1;
        row->length = CDDuration(300);
        row->title = titles[t];
        row->performer = "Artist " + juce::String((int) t + 1);
        cd.items.add(row);
    }
    const auto f = juce::File::createTempFile(".bin");
    juce::String error;
    EXPECT_TRUE(CDTextFile::write(cd, f, error)) << error;
    juce::MemoryBlock b;
    f.loadFileAsData(b);
    f.deleteFile();
    return b;
}
}

TEST(ForeignDDPSet, EveryVariantOpensAtTheFramesItGives)
{
    struct Case
    {
        const char* name;
        std::function<void(ForeignDDPSet&)> make;
        std::function<void(const CDItem&, const DDPSetLoader::Outcome&, const std::map<std::pair<int, int>, int>&)> check;
    };
    const std::vector<Case> cases = {
        { "DDP 2.00, image with the first pre-gap", [](ForeignDDPSet&) {},
          [](const CDItem& cd, const DDPSetLoader::Outcome& o, const auto& starts) {
              EXPECT_EQ(o.summary.tracks, 3);
              // 150 + 300 + 150 = 600 frames for track 2's index 1.
              EXPECT_EQ(starts.at({ 2, 1 }), 150 + 300 + 150);
              EXPECT_EQ(o.read.imageStartFrame, 0);
              EXPECT_TRUE(cd.originalCDText.isEmpty());
          } },
        { "image without the pre-gap (DSS 0, PRE2 0150)", [](ForeignDDPSet& s) { s.imageHoldsPregap = false; },
          [](const CDItem&, const DDPSetLoader::Outcome& o, const auto& starts) {
              // When the image lacks the pregap, it starts at disc frame 150.
              EXPECT_EQ(o.read.imageStartFrame, 150);
              EXPECT_EQ(starts.at({ 3, 1 }), 2 * 450 + 150);
          } },
        { "image without the pre-gap (DSS 150)", [](ForeignDDPSet& s) { s.imageHoldsPregap = false; s.dss = "00000150"; s.pre2 = "    "; },
          [](const CDItem&, const DDPSetLoader::Outcome& o, const auto&) { EXPECT_EQ(o.read.imageStartFrame, 150); } },
        { "DDP 1.00, blank DSS, hours given", [](ForeignDDPSet& s) { s.level = "DDP 1.00"; s.dss = "        "; s.hours = "00"; },
          [](const CDItem&, const DDPSetLoader::Outcome& o, const auto&) { EXPECT_EQ(o.summary.level, "DDP 1.00"); } },
        { "DDP 1.01", [](ForeignDDPSet& s) { s.level = "DDP 1.01"; },
          [](const CDItem&, const DDPSetLoader::Outcome& o, const auto&) { EXPECT_EQ(o.read.level, "DDP 1.01"); } },
        { "odd names and letter case",
          [](ForeignDDPSet& s) {
              // DDPMS names the image in capitals while the file on disk is lower case. The
              // project keeps the name as found on disk.
              s.idName = "ddpid"; s.msName = "DdpMs"; s.pqName = "pq_descr.bin"; s.imageName = "master.img";
              s.imageNameInMS = "MASTER.IMG";
          },
          [](const CDItem& cd, const DDPSetLoader::Outcome& o, const auto&) {
              EXPECT_EQ(cd.items[0]->fileName, "master.img");
              EXPECT_TRUE(o.read.setFiles.contains("pq_descr.bin"));
              EXPECT_TRUE(o.read.setFiles.contains("ddpid"));
              // Every reader finds DDPMS in any case: the image plays and is measured as the set's.
              EXPECT_EQ(SourceReader::kindOf(cd.items[0]->getFile()), SourceReader::Kind::ddpImage);
              std::vector<LevelMeter::TrackRange> ranges;
              juce::String error;
              EXPECT_TRUE(LevelMeter::rangesOfProject(cd, ranges, error)) << error;
          } },
        { "ISRCs and the MCN in the PQ entries and DDPID",
          [](ForeignDDPSet& s) {
              // Track 2 has no ISRC.
              s.tracks[0].isrc = "DEA123400001"; s.tracks[2].isrc = "DEA123400003";
              s.mcnInId = "4006381333931"; s.mcnInPQ = "4006381333931";
          },
          [](const CDItem& cd, const DDPSetLoader::Outcome& o, const auto&) {
              EXPECT_EQ(cd.mcn, "4006381333931");
              EXPECT_EQ(cd.getISRC(1), "DEA123400001");
              EXPECT_EQ(cd.getISRC(2), "");
              EXPECT_EQ(cd.getISRC(3), "DEA123400003");
              // The set gives each code on every entry of its track; the
              // project and the entries keep it once, on the track's first.
              EXPECT_EQ(cd.pregapItem->isrc, "DEA123400001");
              juce::StringArray rows, entries;
              for (auto& row : cd.items)
                  rows.add(row->isrc);
              for (auto& e : o.read.audioEntries)
                  entries.add(e.isrc);
              // Five rows: track 1's code sits on the pregap item, not in items, and track 3's
              // code sits on its index 0 row, the fourth.
              EXPECT_EQ(rows.joinIntoString("|"), "|||DEA123400003|");
              // Six entries, with index 0 of track 1 first. Each code is kept only on the first
              // entry of its track, so track 1's code leads and track 3's is the fifth entry.
              EXPECT_EQ(entries.joinIntoString("|"), "DEA123400001||||DEA123400003|");
              EXPECT_TRUE(o.warnings.isEmpty()) << o.warnings.joinIntoString("|");
          } },
        { "an Enhanced CD: a data session with its ISO 9660 volume",
          [](ForeignDDPSet& s) { s.isoVolume = ForeignDDPSet::makeISO(); },
          [](const CDItem& cd, const DDPSetLoader::Outcome& o, const auto&) {
              EXPECT_TRUE(o.read.hasDataSession);
              ASSERT_EQ(cd.dataItems.size(), 2);
              EXPECT_EQ(cd.dataItems[0]->index, 0);
              EXPECT_EQ(cd.dataItems[1]->fileName, "IMAGE02.DAT");
              EXPECT_EQ(cd.dataItems[1]->fileOffset.getTimeInFrames(), 150);
              EXPECT_EQ(cd.leadOutItem->length.getTimeInFrames(), 11400);
              EXPECT_EQ(cd.dataLeadInItem->length.getTimeInFrames(), 6750);
          } },
        { "MCN in DDPID only, zeros in the PQ", [](ForeignDDPSet& s) { s.mcnInId = "0724384260910"; s.mcnInPQ = "0000000000000"; },
          [](const CDItem& cd, const DDPSetLoader::Outcome& o, const auto&) {
              EXPECT_EQ(cd.mcn, "0724384260910");
              EXPECT_TRUE(o.warnings.isEmpty()) << o.warnings.joinIntoString("|").toStdString();
          } },
        { "long index 0 pre-gaps",
          [](ForeignDDPSet& s) {
              // Track 1: 10 s of pre-gap (a hidden intro), track 2: 7 s.
              s.tracks.clear();
              // At 75 frames a second, 750 frames make 10 s of track 1 pause, and 2025 - 1500 =
              // 525 frames make 7 s for track 2.
              s.tracks.push_back({ { 0, 750 }, true, "" });
              s.tracks.push_back({ { 1500, 2025 }, true, "" });
              s.leadOut = 3000;
          },
          [](const CDItem& cd, const DDPSetLoader::Outcome&, const auto& starts) {
              // An index 0 given at frame 0 appears at disc frame 150.
              EXPECT_EQ(starts.at({ 1, 0 }), 150);
              EXPECT_EQ(starts.at({ 1, 1 }), 750);
              EXPECT_EQ(starts.at({ 2, 0 }), 1500);
              EXPECT_EQ(starts.at({ 2, 1 }), 2025);
              // The 750-frame pause splits into the 150-frame pregap item and a 600-frame index 0
              // row running from 150 to 750.
              EXPECT_EQ(cd.items[0]->length.getTimeInFrames(), 600);
          } },
        { "long pre-gap in an image without the first 150 frames",
          [](ForeignDDPSet& s) {
              s.tracks.clear();
              s.tracks.push_back({ { 0, 600 }, true, "" });
              s.leadOut = 900;
              s.imageHoldsPregap = false;
          },
          [](const CDItem& cd, const DDPSetLoader::Outcome&, const auto& starts) {
              EXPECT_EQ(starts.at({ 1, 0 }), 150);
              // This pause row is the image's first frame, because the image lacks the first 150.
              EXPECT_EQ(cd.items[0]->fileOffset.getTimeInFrames(), 0);
          } },
        { "99 index points in a track",
          [](ForeignDDPSet& s) {
              s.tracks.clear();
              ForeignDDPSet::Track t;
              t.indexFrames.push_back(0);
              for (int i = 1; i <= 99; ++i)
                  t.indexFrames.push_back(150 + (i - 1) * 10);
              s.tracks.push_back(t);
              s.leadOut = 150 + 99 * 10 + 75;
          },
          [](const CDItem& cd, const DDPSetLoader::Outcome& o, const auto& starts) {
              // Index 0 lives in the pregap item, so the 99 rows are indexes 1 to 99. Index 99
              // starts at 150 + 98 * 10 = 1130.
              EXPECT_EQ(cd.items.size(), 99);
              EXPECT_EQ(starts.at({ 1, 99 }), 150 + 98 * 10);
              EXPECT_EQ(o.summary.tracks, 1);
          } },
        { "no track 1 index 0 entry, track 1 at 00:03:00",
          [](ForeignDDPSet& s) {
              s.tracks.clear();
              // With only index 1 at 225 frames, which is 3 s at 75 frames a second, track 1 has
              // no index 0 entry.
              s.tracks.push_back({ { 225 }, false, "" });
              s.tracks.push_back({ { 600, 750 }, true, "" });
              s.leadOut = 1000;
          },
          [](const CDItem&, const DDPSetLoader::Outcome&, const auto& starts) {
              EXPECT_EQ(starts.at({ 1, 1 }), 225);
              EXPECT_EQ(starts.at({ 2, 1 }), 750);
          } },
        { "a CD-TEXT stream named in DDPMS",
          [](ForeignDDPSet& s) {
              s.cdText = cdTextOf({ "One", "Two", "Three" });
              // The stream is found under a mixed-case name, as long as DDPMS names it.
              s.cdTextName = "Cdtext.Dat";
          },
          [](const CDItem& cd, const DDPSetLoader::Outcome& o, const auto&) {
              EXPECT_EQ(cd.discTitle, "Foreign Disc");
              EXPECT_EQ(cd.getTitle(2), "Two");
              EXPECT_EQ(cd.getPerformer(3), "Artist 3");
              juce::MemoryBlock raw;
              o.read.cdTextFile.loadFileAsData(raw);
              // The project keeps the stream's raw bytes.
              EXPECT_EQ(cd.originalCDText, raw);
              ASSERT_EQ(o.summary.textBlocks.size(), 1u);
              EXPECT_EQ(o.summary.textBlocks[0].characterSet, "ISO 8859-1");
              EXPECT_EQ(o.summary.textBlocks[0].language, "English");
          } },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ForeignDDPSet s("ddp-foreign");
        // Each case starts from three 300-frame tracks, and its make step changes only what it
        // tests.
        s.simpleTracks(3, 300);
        c.make(s);
        s.write();
        std::vector<std::string> files { s.idName, s.msName, s.pqName, s.imageName };
        if (! s.cdTextName.empty())
            files.push_back(s.cdTextName);
        if (! s.isoVolume.isEmpty())
            files.push_back(s.dataName);
        // The list covers every file written, including the CD-Text and data image when present,
        // so verification must come out sound.
        s.md5sumList("checksums.md5", files);

        CDItem cd;
        const auto o = DDPSetLoader::load(s.folder, cd);
        ASSERT_TRUE(o.ok) << o.error;
        EXPECT_EQ(o.verification.outcome, DDPSetVerifier::Outcome::sound) << o.verification.describe();
        const auto starts = checkRows(cd, s.imageFirstFrame());
        EXPECT_EQ(o.read.audioLeadOut.getTimeInFrames(), s.leadOut);
        c.check(cd, o, starts);
    }
}

TEST(ForeignDDPSet, WhatIsNotAnAudioCDIsRefusedSayingWhatItIs)
{
    struct Case
    {
        const char* name;
        std::function<void(ForeignDDPSet&)> spoil;   // after write()
        const char* message;                          // a part of the error
        std::function<void(ForeignDDPSet&)> make;     // before write(), when given
    };
    // DDPMS records are 128 bytes long, so this patch lands at a byte offset inside the given
    // record.
    auto rewriteMS = [](ForeignDDPSet& s, int record, int offset, const std::string& v) {
        auto ms = s.msText();
        ms.replace((size_t) (record * 128 + offset), v.size(), v);
        s.writeFile(s.msName, ms);
    };
    // PQ descriptor records are 64 bytes long.
    auto rewritePQ = [](ForeignDDPSet& s, int record, int offset, const std::string& v) {
        auto pq = s.pqText();
        pq.replace((size_t) (record * 64 + offset), v.size(), v);
        s.writeFile(s.pqName, pq);
    };
    // A PQ descriptor of other entries, with DDPMS giving its length.
    auto writePQ = [](ForeignDDPSet& s, const std::string& pq) {
        s.writeFile(s.pqName, pq);
        auto ms = s.msText();
        // The 8-character field at offset 14 of the first DDPMS record gets the new descriptor
        // length, padded with zeros.
        ms.replace(14, 8, juce::String((int) pq.size()).paddedLeft('0', 8).toStdString());
        s.writeFile(s.msName, ms);
    };
    auto withData = [](ForeignDDPSet& s) { s.isoVolume = ForeignDDPSet::makeISO(); };
    const std::vector<Case> cases = {
        { "a DVD set", [](ForeignDDPSet& s) { s.medium = "DV"; s.writeFile(s.idName, s.idText()); }, "of a DVD, not of an audio CD" },
        { "a data-only CD", [&](ForeignDDPSet& s) { rewriteMS(s, 1, 38, "1000"); }, "of a data CD" },
        { "PQ past the end of the image",
          [](ForeignDDPSet& s) { s.leadOut += 10; s.writeFile(s.pqName, s.pqText()); },
          "points past the end of the audio image IMAGE.DAT" },
        { "tracks not in order",
          [](ForeignDDPSet& s) { auto pq = s.pqText(); pq.replace(3 * 64 + 4, 2, "03"); pq.replace(4 * 64 + 4, 2, "03"); s.writeFile(s.pqName, pq); },
          "not in order: track 3 follows track 1" },
        { "index points not in order",
          [](ForeignDDPSet& s) { auto pq = s.pqText(); pq.replace(2 * 64 + 6, 2, "03"); s.writeFile(s.pqName, pq); },
          "index 3 follows index 0" },
        { "a name with a slash", [&](ForeignDDPSet& s) { rewriteMS(s, 1, 74, "../IMAGE.DAT     "); }, "Invalid image file name \"../IMAGE.DAT\"" },
        { "a name of two dots", [&](ForeignDDPSet& s) { rewriteMS(s, 0, 74, "..               "); }, "Invalid file name \"..\"" },
        { "a missing image", [](ForeignDDPSet& s) { s.folder.getChildFile("IMAGE.DAT").deleteFile(); }, "non-existing image file IMAGE.DAT" },
        { "a truncated image",
          [](ForeignDDPSet& s) { juce::FileOutputStream o(s.folder.getChildFile("IMAGE.DAT")); o.setPosition(2352 * 500); o.truncate(); },
          "shorter than the DDPMS file says (500 of 1350 blocks)" },
        { "a FIFO for the image",
          [](ForeignDDPSet& s) {
              const auto f = s.folder.getChildFile("IMAGE.DAT");
              f.deleteFile();
              ::mkfifo(f.getFullPathName().toRawUTF8(), 0600);
          },
          "IMAGE.DAT is not a regular file" },
        { "a device for the PQ descriptor",
          [](ForeignDDPSet& s) {
              const auto f = s.folder.getChildFile("PQDESCR");
              f.deleteFile();
              // A symbolic link to /dev/zero makes PQDESCR a device rather than a regular file.
              juce::File("/dev/zero").createSymbolicLink(f, true);
          },
          "PQDESCR is not a regular file" },
        { "an oversized DDPMS",
          [](ForeignDDPSet& s) { s.writeFile(s.msName, s.msText() + std::string(5 * 1024 * 1024, ' ')); },
          "too large for a DDP control file" },
        { "a data session of raw sectors",
          [&](ForeignDDPSet& s) {
              auto ms = s.msText();
              // A copy of the first stream record, altered to describe a second stream in
              // DATA.IMG.
              std::string data = ms.substr(128, 128);
              data.replace(38, 3, "104");
              data.replace(74, 17, "DATA.IMG         ");
              data.replace(91, 1, "S");
              s.writeFile(s.msName, ms + data);
              s.writeFile("DATA.IMG", std::string(2352 * 4, '\0'));
          },
          "blocks of 2352 bytes" },
        { "a stream in CD mode 2", [&](ForeignDDPSet& s) {
              auto ms = s.msText();
              std::string data = ms.substr(128, 128);
              data.replace(38, 2, "20");
              s.writeFile(s.msName, ms + data);
          },
          "CD mode 20, which is not audio" },
        // The image must hold every track from its index 1 on.
        { "the image begins at 00:04:00, after track 1", [&](ForeignDDPSet& s) { rewriteMS(s, 1, 22, "00000300"); },
          "Track 1 begins at 00:02:00, before the audio image IMAGE.DAT begins (at 00:04:00 by the DDPMS file)" },
        { "the image begins at 00:06:00", [&](ForeignDDPSet& s) { rewriteMS(s, 1, 22, "00000450"); },
          "the set does not hold the audio of track 1" },
        { "the image begins at frame 99999999", [&](ForeignDDPSet& s) { rewriteMS(s, 1, 22, "99999999"); },
          "the start 99999999 blocks, more than a CD holds" },
        // The PQ descriptor as an audio CD has it.
        { "an entry after the lead-out",
          [&](ForeignDDPSet& s) { writePQ(s, s.pqText() + s.pqRecord("04", "01", s.leadOut + 300, "", "")); },
          "holds entries after the lead-out of the disc (record 10 of PQ descriptor file PQDESCR: track 04 index 01)" },
        { "an entry between the lead-outs",
          [&](ForeignDDPSet& s) {
              auto pq = s.pqText();
              pq.insert(pq.size() - 64, s.pqRecord("04", "01", s.leadOut + 300, "", ""));
              writePQ(s, pq);
          },
          "holds entries after the lead-out of the disc" },
        { "a track with index 0 only",
          [&](ForeignDDPSet& s) { s.tracks[1].indexFrames = { 450 }; writePQ(s, s.pqText()); },
          "Track 2 has a pause (index 0) but no index 1 in PQ descriptor file PQDESCR." },
        { "frames 80", [&](ForeignDDPSet& s) { rewritePQ(s, 2, 10, "000380"); },
          "The time 00:03:80 in record 3 of PQ descriptor file PQDESCR is not a disc time" },
        { "seconds 90", [&](ForeignDDPSet& s) { rewritePQ(s, 2, 10, "009000"); }, "The time 00:90:00 in record 3" },
        { "a lead-out at 99:99:99", [&](ForeignDDPSet& s) { rewritePQ(s, 7, 10, "999999"); },
          "The time 99:99:99 in record 8 of PQ descriptor file PQDESCR is not a disc time" },
        { "a control character in an image name", [&](ForeignDDPSet& s) { rewriteMS(s, 1, 74, "IMAGE\x1b[2J.DAT "); },
          "Invalid image file name \"IMAGE\\x1B[2J.DAT\"" },
        { "a NUL in an image name", [&](ForeignDDPSet& s) { rewriteMS(s, 1, 74, std::string("IMAGE.DAT\0x", 11)); },
          "Invalid or non-existing image file" },
        // Data sessions.
        { "a data lead-out 4,600 blocks past the data image", [](ForeignDDPSet&) {},
          "puts the lead-out of the data session at", [&](ForeignDDPSet& s) { withData(s); s.dataLeadOutPastImage = 4600; } },
        { "CD001 in the data image, but not where its track begins", [](ForeignDDPSet&) {},
          "IMAGE02.DAT is not a valid ISO file.",
          [](ForeignDDPSet& s) {
              s.isoVolume = juce::MemoryBlock(40 * 2048, true);
              for (int sector : { 0, 15, 17, 30 })
                  s.isoVolume.copyFrom("\x01" "CD001\x01", sector * 2048 + (sector == 30 ? 16 : 0), 7);
          } },
        { "a data image of 99,999,999 blocks",
          [&](ForeignDDPSet& s) {
              // Sets the data image's length in DDPMS to 99,999,999 blocks. The sparse truncate
              // makes the file that long without writing it.
              rewriteMS(s, 2, 14, "99999999");
              // As a sparse file of that length, where the file system allows one.
              ::truncate(s.folder.getChildFile(s.dataName).getFullPathName().toRawUTF8(), 99999999ll * 2048);
          },
          "the length 99999999 blocks, more than a CD holds", withData },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ForeignDDPSet s("ddp-refused");
        s.simpleTracks(3, 300);
        if (c.make)
            c.make(s);
        s.write();
        c.spoil(s);
        DDPReader::Options plain;
        const auto started = juce::Time::getMillisecondCounter();
        const auto r = DDPReader::read(s.folder, plain);
        // Each refusal must come within 5 s, so no case, not even the huge sparse file, is read
        // through to its end.
        EXPECT_LT(juce::Time::getMillisecondCounter() - started, 5000u);   // nothing scanned to its end
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.errorText().contains(c.message)) << r.errorText();
        // Every character of the error must be printable, so control characters from names come
        // out escaped, as \x1B in the expected message.
        for (auto ch : r.errorText())
            EXPECT_GE((int) ch, 0x20) << r.errorText();

        // The loader refuses it too and leaves the project empty.
        CDItem cd;
        const auto o = DDPSetLoader::load(s.folder, cd);
        EXPECT_FALSE(o.ok);
        EXPECT_TRUE(o.error.contains(c.message)) << o.error;
        // A refused set leaves the project without rows.
        EXPECT_TRUE(cd.items.isEmpty());
    }
}

TEST(ForeignDDPSet, OneChangedByteInTheImageIsRefusedNamingTheImage)
{
    ForeignDDPSet s("ddp-damaged");
    s.simpleTracks(2, 200);
    s.write();
    // The list covers the four set files, so the change below is the only mismatch.
    s.md5sumList("MD5-Checksum.md5", { "DDPID", "DDPMS", "PQDESCR", "IMAGE.DAT" }, true);
    {
        juce::FileOutputStream o(s.folder.getChildFile("IMAGE.DAT"));
        // Byte 77 of frame 300 in the image is overwritten after the list was made.
        o.setPosition(2352 * 300 + 77);
        o.writeByte(0x55);
    }
    CDItem cd;
    const auto o = DDPSetLoader::load(s.folder, cd);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.verification.outcome, DDPSetVerifier::Outcome::damaged);
    EXPECT_EQ(o.verification.badFiles(), juce::StringArray { "IMAGE.DAT" });
    EXPECT_TRUE(o.error.contains("IMAGE.DAT: MD5 differs from MD5-Checksum.md5")) << o.error;
    // The project shows what the control files say (the command line prints
    // it); the set is not opened.
    EXPECT_EQ(cd.items.size(), 3);
}

// Sets that open, each with a warning that says what is odd about it.
TEST(ForeignDDPSet, OddSetsOpenWithAWarningSayingWhatIsOdd)
{
    struct Case
    {
        const char* name;
        std::function<void(ForeignDDPSet&)> make;    // before write()
        std::function<void(ForeignDDPSet&)> spoil;   // after write(), before the list
        const char* warning;
        std::function<void(const CDItem&, const DDPSetLoader::Outcome&)> check;
    };
    auto nothing = [](ForeignDDPSet&) {};
    // Makes a step that writes the list. create leaves an empty file in place even when the text
    // is empty.
    auto list = [](const std::string& text) {
        return [text](ForeignDDPSet& s) {
            const auto f = s.folder.getChildFile("checksums.md5");
            f.create();   // an empty list stays a file
            if (! text.empty())
                s.writeFile("checksums.md5", text);
        };
    };
    const std::vector<Case> cases = {
        { "an image 2,351 bytes longer than whole frames", nothing,
          [](ForeignDDPSet& s) {
              juce::FileOutputStream o(s.folder.getChildFile("IMAGE.DAT"));
              // FileOutputStream appends to an existing file, so the image gains 2351 bytes, one
              // short of a whole frame.
              o.write(std::string(2351, '\x55').data(), 2351);
          },
          "IMAGE.DAT ends with 2351 bytes that do not fill a whole block of 2352 bytes; they are not part of the disc",
          nullptr },
        { "two ISRCs in one track",
          [](ForeignDDPSet& s) { s.tracks[1].isrc = "DEA123400002"; },
          [](ForeignDDPSet& s) {
              auto pq = s.pqText();
              // Offset 20 of record 3, the pause entry of track 2, gets a code that differs from
              // the index 1 entry. The warning says the index 1 code is kept.
              pq.replace(3 * 64 + 20, 12, "DEA123400020");   // track 2's pause
              s.writeFile(s.pqName, pq);
          },
          "The PQ entries of track 2 give 2 different ISRCs (\"DEA123400020\", \"DEA123400002\"); the program keeps \"DEA123400002\".",
          [](const CDItem& cd, const DDPSetLoader::Outcome&) { EXPECT_EQ(cd.getISRC(2), "DEA123400002"); } },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ForeignDDPSet s("ddp-odd");
        s.simpleTracks(3, 300);
        c.make(s);
        s.write();
        c.spoil(s);
        s.md5sumList("checksums.md5", { "DDPID", "DDPMS", "PQDESCR", "IMAGE.DAT" });
        CDItem cd;
        const auto o = DDPSetLoader::load(s.folder, cd);
        ASSERT_TRUE(o.ok) << o.error;
        EXPECT_TRUE(o.warnings.joinIntoString("|").contains(c.warning)) << o.warnings.joinIntoString("|");
        if (c.check)
            c.check(cd, o);
    }

    // Lists that name no file verify nothing: the set counts as one without
    // a list (the window asks before it opens), and the list is named.
    for (const std::string text : { std::string(), std::string("; made by a studio\r\n# nothing\r\n\r\n"),
                                    std::string("\xef\xbb\xbf") })
    {
        ForeignDDPSet s("ddp-empty-list");
        s.simpleTracks(2, 300);
        s.write();
        // None of the three texts names a file, so the changed image byte below goes unnoticed and
        // the set still opens.
        list(text)(s);
        {
            juce::FileOutputStream o(s.folder.getChildFile("IMAGE.DAT"));
            o.setPosition(5000);
            o.writeByte(0x55);   // changed, and nothing can tell
        }
        CDItem cd;
        const auto o = DDPSetLoader::load(s.folder, cd);
        ASSERT_TRUE(o.ok) << o.error;
        EXPECT_EQ(o.verification.outcome, DDPSetVerifier::Outcome::noList);
        EXPECT_EQ(o.warnings.joinIntoString("|"), "The checksum list checksums.md5 names no file, so it verifies nothing.|"
                                                  + juce::String(DDPSetVerifier::noListText));
    }
}

TEST(ForeignDDPSet, WithoutAListTheSetOpensWithTheNoListSentence)
{
    ForeignDDPSet s("ddp-nolist");
    s.simpleTracks(2, 200);
    s.write();
    // A readme in the folder is not a set file, so it is left out of the unlisted files.
    s.writeFile("readme.txt", "Mastered at Example Studio.\nTrack 01 intro\n");
    CDItem cd;
    const auto o = DDPSetLoader::load(s.folder, cd);
    ASSERT_TRUE(o.ok) << o.error;
    EXPECT_EQ(o.verification.outcome, DDPSetVerifier::Outcome::noList);
    EXPECT_TRUE(o.warnings.contains("This DDP image set has no checksum list, so it cannot be verified."));
    // Every file of the set is then unlisted, the readme is not a set file.
    EXPECT_EQ(o.verification.unlistedFiles(), juce::StringArray({ "DDPID", "DDPMS", "IMAGE.DAT", "PQDESCR" }));
}

TEST(ForeignDDPSet, AFileNoListCoversIsAWarning)
{
    ForeignDDPSet s("ddp-unlisted");
    s.simpleTracks(2, 200);
    s.cdText = cdTextOf({ "A", "B" });
    s.cdTextName = "CDTEXT.BIN";
    s.write();
    // The list leaves out CDTEXT.BIN. The listed files still verify, so the outcome stays sound
    // and only a warning names the uncovered file.
    s.md5sumList("set.MD5", { "DDPID", "DDPMS", "PQDESCR", "IMAGE.DAT" });
    CDItem cd;
    const auto o = DDPSetLoader::load(s.folder, cd);
    ASSERT_TRUE(o.ok) << o.error;
    EXPECT_EQ(o.verification.outcome, DDPSetVerifier::Outcome::sound);
    EXPECT_EQ(o.verification.unlistedFiles(), juce::StringArray { "CDTEXT.BIN" });
    EXPECT_TRUE(o.warnings.contains("No checksum list covers CDTEXT.BIN.")) << o.warnings.joinIntoString("|");
}
