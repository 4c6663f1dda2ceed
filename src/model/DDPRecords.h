#pragma once

#include <juce_core/juce_core.h>

#include "CDDuration.h"

// The fixed-length ASCII records of a DDP 2.00 image set's control files:
// PQ records (PQDESCR, 64 bytes), stream records (DDPMS, 128 bytes) and the
// identifier record (DDPID, 128 bytes), plus the lines of the MD5 list.
// Every builder checks that each value fits its field and says which one
// does not; nothing is ever truncated or shifted.
class DDPRecords
{
public:
    static constexpr int pqRecordSize = 64;
    static constexpr int streamRecordSize = 128;
    static constexpr int identifierRecordSize = 128;

    struct PQEntry
    {
        enum class Kind { leadIn, row, leadOut };
        Kind kind = Kind::row;
        int track = 0;            // rows only
        int index = 0;            // rows only
        CDDuration time;          // disc time of the entry
        bool dataSession = false; // control "41" instead of "01"
        juce::String isrc;        // rows only; empty for none
        juce::String upcEan;      // empty for none
    };

    // Appends one PQ record. False (and nothing appended) when a value does
    // not fit: a time of 100 minutes or more or below zero, a track or index
    // outside 0..99, a malformed ISRC or UPC/EAN.
    static bool appendPQRecord(juce::MemoryBlock& out, const PQEntry& entry, juce::String& error);

    struct StreamEntry
    {
        enum class Kind { cdText, pq, audio, data };
        Kind kind = Kind::audio;
        juce::int64 length = 0;   // DSL: bytes (CD-TEXT, PQ), frames (audio), sectors (data)
        juce::int64 start = 0;    // DSS of the data stream, in frames
        juce::String fileName;    // DSI of the audio stream (the others are fixed)
    };

    static bool appendStreamRecord(juce::MemoryBlock& out, const StreamEntry& entry, juce::String& error);

    static bool makeIdentifierRecord(juce::MemoryBlock& out, const juce::String& mcn, bool dataSession,
                                     juce::String& error);

    // One line of "MD5-Checksum.md5": digest, " *", name, CR LF.
    static juce::String md5Line(const juce::String& hexDigest, const juce::String& fileName);

    // Forms the records can carry: an ISRC is two upper-case letters, three
    // upper-case letters or digits and seven digits; a UPC/EAN is 12 or 13
    // digits (a 12-digit UPC goes right-aligned into the 13-character field).
    static bool isWellFormedISRC(const juce::String& isrc);
    static bool isWellFormedUPC(const juce::String& upc);

    // Fixed texts of the set.
    static constexpr const char* audioImageName = "IMAGE.DAT";
    static constexpr const char* firstSessionImageName = "IMAGE01.DAT";
    static constexpr const char* dataImageName = "IMAGE02.DAT";
    static constexpr const char* pqFileName = "PQDESCR";
    static constexpr const char* cdTextFileName = "CDTEXT.BIN";
    static constexpr const char* streamFileName = "DDPMS";
    static constexpr const char* identifierFileName = "DDPID";
    static constexpr const char* md5ListName = "MD5-Checksum.md5";
};
