/*
 * Builds the fixed-length ASCII records of a DDP image set's control files in memory: the PQ,
 * stream and identifier records, and the lines of the MD5 list. Each builder starts from a record
 * of blanks, writes its fields at fixed byte offsets and appends the finished record to the
 * caller's block. All the checks come before the record is built. On a failure the caller gets
 * false and a message naming the value, and the block is left as it was.
 */
#include "DDPRecords.h"

#include "TextRules.h"

namespace
{
// A record of blanks whose fields are filled in place.
struct Record
{
    explicit Record(int size) : bytes((size_t) size, ' ') {}

    // Copies the UTF-8 bytes of the text over the blanks starting at the offset. The assertion
    // keeps every field inside the record, because callers pass ASCII values that were checked
    // beforehand.
    void put(int offset, const juce::String& text)
    {
        const auto utf8 = text.toStdString();
        jassert(offset + utf8.size() <= bytes.size());
        std::copy(utf8.begin(), utf8.end(), bytes.begin() + offset);
    }

    // Right-aligned and blank-padded on the left.
    void putRight(int offset, int width, const juce::String& text)
    {
        // Places the last character at offset + width - 1. For example, a 12-digit UPC in the
        // 13-wide field at 32 starts at byte 33 and leaves byte 32 blank.
        put(offset + width - text.length(), text);
    }

    void appendTo(juce::MemoryBlock& out) const { out.append(bytes.data(), bytes.size()); }

    std::string bytes;
};

// Zero-pads to two digits, so 7 becomes "07".
juce::String twoDigits(int v) { return juce::String::formatted("%02d", v); }
// Zero-pads to the eight-digit DDP length and start fields, so 150 becomes "00000150".
juce::String eightDigits(juce::int64 v) { return juce::String::formatted("%08lld", (long long) v); }

// An empty string passes, so callers check the length as well.
bool isDigits(const juce::String& s)
{
    for (auto c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Gives the subject of the error messages, for example "The data session lead-out" or "Track 3
// index 1".
juce::String entryName(const DDPRecords::PQEntry& e)
{
    using Kind = DDPRecords::PQEntry::Kind;
    const juce::String session = e.dataSession ? "data session " : "";
    if (e.kind == Kind::leadIn)
        return "The " + session + "lead-in";
    if (e.kind == Kind::leadOut)
        return "The " + session + "lead-out";
    return "Track " + juce::String(e.track) + " index " + juce::String(e.index);
}
}

bool DDPRecords::isWellFormedISRC(const juce::String& isrc)
{
    return TextRules::isValidISRC(isrc);
}

bool DDPRecords::isWellFormedUPC(const juce::String& upc)
{
    return (upc.length() == 12 || upc.length() == 13) && isDigits(upc);
}

bool DDPRecords::appendPQRecord(juce::MemoryBlock& out, const PQEntry& e, juce::String& error)
{
    using Kind = PQEntry::Kind;
    const int frames = e.time.getTimeInFrames();
    // The PQ time field is MMSSFF with the hours blank, so the largest disc time it can hold is
    // 99:59:74.
    if (frames < 0 || frames >= 100 * CDDuration::framesPerMinute)
    {
        error = entryName(e) + " lies at disc time " + e.time.toString()
              + ", outside 00:00:00 to 99:59:74: a DDP image set cannot hold disc times of 100 minutes or more.";
        return false;
    }
    if (e.kind == Kind::row && (e.track < 0 || e.track > 99 || e.index < 0 || e.index > 99))
    {
        error = "Track " + juce::String(e.track) + " index " + juce::String(e.index)
              + " does not fit the DDP image set: track and index numbers run from 0 to 99.";
        return false;
    }
    if (e.isrc.isNotEmpty() && ! isWellFormedISRC(e.isrc))
    {
        error = entryName(e) + " has the malformed ISRC code \"" + e.isrc
              + "\"; the master needs CCXXXYYNNNNN (2 upper-case letters, 3 upper-case letters or digits, 7 digits).";
        return false;
    }
    if (e.upcEan.isNotEmpty() && ! isWellFormedUPC(e.upcEan))
    {
        error = "The MCN/UPC \"" + e.upcEan + "\" is malformed; the master needs 13 digits (or a 12-digit UPC).";
        return false;
    }

    // Field layout: "VVVS" at 0, track and index at 4..7, MMSSFF at 10..15, control at 16..17,
    // ISRC right-aligned in 20..31 and UPC/EAN right-aligned in 32..44.
    Record r(pqRecordSize);
    r.put(0, "VVVS");
    switch (e.kind)
    {
        case Kind::leadIn:  r.put(4, "0000"); break;
        case Kind::leadOut: r.put(4, "AA01"); break;
        // Track 3 index 1 becomes "0301". The lead-in uses "0000" and the lead-out uses "AA01" in
        // place of a track and index.
        case Kind::row:     r.put(4, twoDigits(e.track) + twoDigits(e.index)); break;
    }
    // Hours (8..9) stay blank.
    r.put(10, twoDigits(e.time.mins()) + twoDigits(e.time.secs()) + twoDigits(e.time.frms()));
    r.put(16, e.dataSession ? "41" : "01");
    // Second control field (18..19) stays blank.
    r.putRight(20, 12, e.isrc);
    r.putRight(32, 13, e.upcEan);
    // User text (45..63) stays blank.
    r.appendTo(out);
    return true;
}

bool DDPRecords::appendStreamRecord(juce::MemoryBlock& out, const StreamEntry& e, juce::String& error)
{
    using Kind = StreamEntry::Kind;
    // The upper bound is the largest value that fits eight digits, so eightDigits never writes a
    // ninth digit into the next field.
    if (e.length < 0 || e.length > 99999999 || e.start < 0 || e.start > 99999999)
    {
        error = "A stream of the DDP image set is too long for its 8-digit length field.";
        return false;
    }
    // The CD-TEXT, PQ and data streams always use their fixed file names. Only the audio stream
    // uses the caller's name.
    const juce::String name = e.kind == Kind::cdText ? juce::String(cdTextFileName)
                            : e.kind == Kind::pq     ? juce::String(pqFileName)
                            : e.kind == Kind::data   ? juce::String(dataImageName)
                                                     : e.fileName;
    // The name field starts at byte 74. A limit of 17 characters ends it at byte 90, just before
    // the "S" that data streams write at 91.
    if (name.isEmpty() || name.length() > 17 || ! name.containsOnly("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._"))
    {
        error = "The file name \"" + name + "\" cannot be named in a DDP stream record.";
        return false;
    }

    Record r(streamRecordSize);
    r.put(0, "VVVM");
    r.put(14, eightDigits(e.length));
    switch (e.kind)
    {
        case Kind::cdText:
            r.put(4, "S0");
            r.put(30, "CDTEXT  ");
            r.put(55, "00");
            break;
        case Kind::pq:
            r.put(4, "S0");
            r.put(30, "PQ DESCR");
            break;
        case Kind::audio:
            r.put(4, "D0");
            // The audio stream's start field is always written as zero. Only the data stream takes
            // its start from the entry.
            r.put(22, "00000000");
            r.put(38, "DA70");
            r.put(46, "0150");
            break;
        case Kind::data:
            r.put(4, "D0");
            r.put(22, eightDigits(e.start));
            r.put(38, "1000");
            r.put(46, " 150");
            r.put(91, "S");
            break;
    }
    r.put(71, "017");
    r.put(74, name);
    r.appendTo(out);
    return true;
}

bool DDPRecords::makeIdentifierRecord(juce::MemoryBlock& out, const juce::String& mcn, bool dataSession,
                                      juce::String& error)
{
    if (mcn.isNotEmpty() && ! isWellFormedUPC(mcn))
    {
        error = "The MCN/UPC \"" + mcn + "\" is malformed; the master needs 13 digits (or a 12-digit UPC).";
        return false;
    }
    Record r(identifierRecordSize);
    // Layout: level at 0..7, MCN right-aligned in 8..20, "O" at 86 only when there is a data
    // session, and "CD" at 87..88.
    r.put(0, "DDP 2.00");
    r.putRight(8, 13, mcn);
    if (dataSession)
        r.put(86, "O");
    r.put(87, "CD");
    r.appendTo(out);
    return true;
}

juce::String DDPRecords::md5Line(const juce::String& hexDigest, const juce::String& fileName)
{
    // The digest is lowercased and joined by " *", which is the form md5sum writes for binary
    // mode. The line ends in CR LF whatever the platform.
    return hexDigest.toLowerCase() + " *" + fileName + "\r\n";
}
