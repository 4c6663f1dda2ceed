/*
 * Pins the bytes that DDPRecords writes: 64-byte PQ records, 128-byte DDPMS stream records, the
 * DDPID record and the MD5 list line. Each is compared character for character with strings built
 * from blanks, and refused values must leave the output block empty. The last test checks
 * DDPDigest, an incremental MD5, against juce::MD5, both in one call and fed in random pieces.
 */
#include <gtest/gtest.h>

#include <juce_cryptography/juce_cryptography.h>

#include "model/DDPDigest.h"
#include "model/DDPRecords.h"

namespace
{
using PQ = DDPRecords::PQEntry;
using Stream = DDPRecords::StreamEntry;

// Takes exactly getSize() bytes of the block, so the comparison sees every byte that was written.
std::string text(const juce::MemoryBlock& b) { return std::string(static_cast<const char*>(b.getData()), b.getSize()); }

// Appends to an empty block, so the result is that one record alone; a refusal fails the test and
// shows the error text.
std::string pq(const PQ& e)
{
    juce::MemoryBlock out;
    juce::String error;
    EXPECT_TRUE(DDPRecords::appendPQRecord(out, e, error)) << error;
    return text(out);
}

std::string stream(const Stream& e)
{
    juce::MemoryBlock out;
    juce::String error;
    EXPECT_TRUE(DDPRecords::appendStreamRecord(out, e, error)) << error;
    return text(out);
}

std::string blanks(int n) { return std::string((size_t) n, ' '); }
}

TEST(DDPRecords, PQRecordsByteForByte)
{
    // marker, track+index, two blank hours, mmssff, control, two blanks, ISRC, UPC/EAN, user text.
    auto record = [](const std::string& trackIndex, const std::string& time, const std::string& control,
                     const std::string& isrc, const std::string& upc) {
        // 4 + 4 + 2 + 6 + 2 + 2 + 12 + 13 + 19 = 64 bytes, the size checked for every case.
        return "VVVS" + trackIndex + "  " + time + control + "  " + isrc + upc + blanks(19);
    };
    struct Case
    {
        PQ entry;
        std::string expected;
    };
    // Times are written as mmssff at 75 frames a second. CDDuration(3, 25, 74) becomes 032574, and
    // CDDuration(150) becomes 000200 because 150 frames are 2 seconds.
    const Case cases[] = {
        // Lead-in with a 13-digit MCN.
        { { PQ::Kind::leadIn, 0, 0, CDDuration(0), false, {}, "4006381333931" },
          record("0000", "000000", "01", blanks(12), "4006381333931") },
        // A 12-digit UPC gets one leading blank.
        { { PQ::Kind::leadIn, 0, 0, CDDuration(0), false, {}, "036000291452" },
          record("0000", "000000", "01", blanks(12), " 036000291452") },
        // A track row with its ISRC: 3:25:74.
        { { PQ::Kind::row, 12, 3, CDDuration(3, 25, 74), false, "GBAYE6700012", {} },
          record("1203", "032574", "01", "GBAYE6700012", blanks(13)) },
        // Without an ISRC: 12 blanks.
        { { PQ::Kind::row, 1, 0, CDDuration(0), false, {}, {} },
          record("0100", "000000", "01", blanks(12), blanks(13)) },
        // Lead-out at the last frame below 100 minutes.
        { { PQ::Kind::leadOut, 0, 0, CDDuration(99, 59, 74), false, {}, {} },
          record("AA01", "995974", "01", blanks(12), blanks(13)) },
        // Data session: control 41.
        { { PQ::Kind::row, 5, 1, CDDuration(150), true, {}, {} },
          record("0501", "000200", "41", blanks(12), blanks(13)) },
    };
    for (const auto& c : cases)
    {
        const auto got = pq(c.entry);
        EXPECT_EQ(got.size(), 64u);
        EXPECT_EQ(got, c.expected);
    }
}

TEST(DDPRecords, PQValuesThatDoNotFitAreRefusedWithAClearMessage)
{
    struct Case
    {
        PQ entry;
        const char* expected;
    };
    // Minutes have two digits, so 100:00:00 cannot be written, and a frame of -1 falls below
    // 00:00:00. Both are refused with the range named in the message.
    const Case cases[] = {
        { { PQ::Kind::leadOut, 0, 0, CDDuration(100, 0, 0), false, {}, {} },
          "The lead-out lies at disc time 100:00:00, outside 00:00:00 to 99:59:74: a DDP image set cannot hold disc times of 100 minutes or more." },
        { { PQ::Kind::row, 3, 1, CDDuration(-1), false, {}, {} },
          "Track 3 index 1 lies at disc time 00:00:-1, outside 00:00:00 to 99:59:74: a DDP image set cannot hold disc times of 100 minutes or more." },
        { { PQ::Kind::row, 100, 1, CDDuration(0), false, {}, {} },
          "Track 100 index 1 does not fit the DDP image set: track and index numbers run from 0 to 99." },
        { { PQ::Kind::row, 2, 100, CDDuration(0), false, {}, {} },
          "Track 2 index 100 does not fit the DDP image set: track and index numbers run from 0 to 99." },
        { { PQ::Kind::row, 2, 1, CDDuration(0), false, "gbaye6700012", {} },
          "Track 2 index 1 has the malformed ISRC code \"gbaye6700012\"; the master needs CCXXXYYNNNNN (2 upper-case letters, 3 upper-case letters or digits, 7 digits)." },
        { { PQ::Kind::row, 2, 1, CDDuration(0), false, "GB-AYE-67-00012", {} },
          "Track 2 index 1 has the malformed ISRC code \"GB-AYE-67-00012\"; the master needs CCXXXYYNNNNN (2 upper-case letters, 3 upper-case letters or digits, 7 digits)." },
        { { PQ::Kind::leadIn, 0, 0, CDDuration(0), false, {}, "40063813339" },
          "The MCN/UPC \"40063813339\" is malformed; the master needs 13 digits (or a 12-digit UPC)." },
        { { PQ::Kind::leadIn, 0, 0, CDDuration(0), false, {}, "40063813339X1" },
          "The MCN/UPC \"40063813339X1\" is malformed; the master needs 13 digits (or a 12-digit UPC)." },
    };
    for (const auto& c : cases)
    {
        juce::MemoryBlock out;
        juce::String error;
        EXPECT_FALSE(DDPRecords::appendPQRecord(out, c.entry, error));
        EXPECT_EQ(error, juce::String(c.expected));
        // A refused record appends nothing, so the caller's block keeps its size.
        EXPECT_EQ(out.getSize(), 0u);
    }
}

TEST(DDPRecords, StreamRecordsByteForByte)
{
    // Offsets: MPV 0, DST 4, DSP 6, DSL 14, DSS 22, SUB 30, CDM 38, SSM 40, SCR 41,
    // PRE1 42, PRE2 46, PST 50, MED 54, TRK 55, IDX 57, ISRC 59, SIZ 71, DSI 74,
    // NEW 91, PRE1NXT 92, PAUSEADD 96, OFS 104, PAD 113.
    const auto tail = blanks(1 + 4 + 8 + 9 + 15);
    // The CD-TEXT and PQ records leave DSS (eight blanks) and the CD mode blank. The CD-TEXT
    // record sets TRK to 00, while the PQ record leaves TRK blank too.
    EXPECT_EQ(stream({ Stream::Kind::cdText, 1026, 0, {} }),
              "VVVMS0" + blanks(8) + "00001026" + blanks(8) + "CDTEXT  " + blanks(2 + 1 + 1 + 4 + 4 + 4 + 1)
                  + "00" + blanks(2 + 12) + "017" + "CDTEXT.BIN       " + tail);
    EXPECT_EQ(stream({ Stream::Kind::pq, 320, 0, {} }),
              "VVVMS0" + blanks(8) + "00000320" + blanks(8) + "PQ DESCR" + blanks(2 + 1 + 1 + 4 + 4 + 4 + 1 + 2 + 2 + 12)
                  + "017" + "PQDESCR          " + tail);
    // The audio record writes DSS 00000000, DA in the CD mode field and 0150 in PRE2. The data
    // record writes its DSS 29775, mode 10, " 150", S in NEW and the default name IMAGE02.DAT.
    EXPECT_EQ(stream({ Stream::Kind::audio, 18000, 0, "IMAGE.DAT" }),
              "VVVMD0" + blanks(8) + "00018000" + "00000000" + blanks(8) + "DA70" + blanks(4) + "0150"
                  + blanks(4 + 1 + 2 + 2 + 12) + "017" + "IMAGE.DAT        " + tail);
    EXPECT_EQ(stream({ Stream::Kind::data, 512, 29775, {} }),
              "VVVMD0" + blanks(8) + "00000512" + "00029775" + blanks(8) + "1000" + blanks(4) + " 150"
                  + blanks(4 + 1 + 2 + 2 + 12) + "017" + "IMAGE02.DAT      " + "S" + blanks(4 + 8 + 9 + 15));
    // Whatever the kind, and even with a name given, a record is 128 bytes.
    for (auto kind : { Stream::Kind::cdText, Stream::Kind::pq, Stream::Kind::audio, Stream::Kind::data })
        EXPECT_EQ(stream({ kind, 1, 1, "IMAGE01.DAT" }).size(), 128u);

    juce::MemoryBlock out;
    juce::String error;
    // 100000000 needs nine digits and does not fit the eight-character DSL field. A name holding a
    // path is refused as well.
    EXPECT_FALSE(DDPRecords::appendStreamRecord(out, { Stream::Kind::audio, 100000000, 0, "IMAGE.DAT" }, error));
    EXPECT_FALSE(DDPRecords::appendStreamRecord(out, { Stream::Kind::audio, 1, 0, "../IMAGE.DAT" }, error));
}

TEST(DDPRecords, IdentifierRecordByteForByte)
{
    struct Case
    {
        const char* mcn;
        bool data;
        std::string upc;
        char flag;
    };
    const Case cases[] = {
        { "", false, blanks(13), ' ' },
        { "4006381333931", false, "4006381333931", ' ' },
        { "036000291452", true, " 036000291452", 'O' },
    };
    for (const auto& c : cases)
    {
        juce::MemoryBlock out;
        juce::String error;
        ASSERT_TRUE(DDPRecords::makeIdentifierRecord(out, c.mcn, c.data, error));
        // 8 + 13 + 65 + 1 + 2 + 39 = 128 bytes. The flag at offset 86 is 'O' in the data case and
        // a blank otherwise, and a 12-digit UPC gets one leading blank.
        EXPECT_EQ(text(out), "DDP 2.00" + c.upc + blanks(8 + 8 + 1 + 48) + c.flag + "CD" + blanks(5 + 2 + 32));
    }
    juce::MemoryBlock out;
    juce::String error;
    EXPECT_FALSE(DDPRecords::makeIdentifierRecord(out, "12345", false, error));
    // The same wording as the PQ lead-in refusal, so both paths report a malformed MCN alike.
    EXPECT_EQ(error, "The MCN/UPC \"12345\" is malformed; the master needs 13 digits (or a 12-digit UPC).");
}

TEST(DDPRecords, MD5LineForm)
{
    // The digest is turned to lower case, then followed by a blank, an asterisk, the name and
    // CRLF.
    EXPECT_EQ(DDPRecords::md5Line("D41D8CD98F00B204E9800998ECF8427E", "DDPID"),
              "d41d8cd98f00b204e9800998ecf8427e *DDPID\r\n");
}

TEST(DDPDigest, MatchesJuceMD5ForEveryPaddingCaseAndSplit)
{
    // A fixed seed makes the data and the split points the same on every run.
    juce::Random random(7);
    juce::MemoryBlock data(5000);
    for (size_t i = 0; i < data.getSize(); ++i)
        data[i] = (char) random.nextInt(256);
    // The sizes straddle MD5's 64-byte blocks. 55, 56 and 57 lie around the point where the 8-byte
    // length no longer fits into the last block's padding, 119 and 120 do the same one block
    // later, and 0 is the empty input.
    for (size_t size : { 0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 128, 1000, 5000 })
    {
        const auto expected = juce::MD5(data.getData(), size).toHexString();
        EXPECT_EQ(DDPDigest::ofMemory(data.getData(), size), expected) << size;
        DDPDigest split;
        for (size_t done = 0; done < size;)
        {
            // Pieces of 1 to 100 bytes, so some updates end inside a block and some span a whole
            // one.
            const size_t take = std::min(size - done, (size_t) random.nextInt(100) + 1);
            split.update(static_cast<const char*>(data.getData()) + done, take);
            done += take;
        }
        EXPECT_EQ(split.finishAsHex(), expected) << size;
    }
}
