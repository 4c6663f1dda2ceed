#include "DDPReader.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <vector>

#include "ControlFileCipher.h"
#include "DDPRecords.h"
#include "DDPSetFolder.h"
#include "TextRules.h"

namespace
{
struct Stream
{
    juce::File file;
    juce::String name;
    int blockSize = 2352;
    juce::int64 length = 0;
    juce::int64 start = 0;
    int pregap = 0;          // PRE1 + PRE2 of the record (frames of pre-gap before the stream)
    bool audio = false;
};

// How the set is read: enciphered (this program's working folders) or plain
// (sets of other writers, which also get the stricter checks).
struct Context
{
    DDPSetFolder set;
    const juce::BlowFish* cipher = nullptr;
    bool lengthMismatchIsError = true;
    bool foreign() const { return cipher == nullptr; }
    const juce::File& folder() const { return set.getFolder(); }
};

// Thrown to end the read with an error message.
struct Failure
{
    juce::String text;
};

[[noreturn]] void fail(const juce::String& text) { throw Failure { text }; }

// Text of the set in a message: control characters escaped.
juce::String shown(const juce::String& text) { return TextRules::escapeControlCharacters(text); }

juce::String field(const juce::MemoryBlock& data, size_t offset, int length)
{
    // Byte for byte (ISO 8859-1), so a NUL or a byte above 127 stays a
    // character of its own and nothing is read past the field. The text is
    // made in one piece: a set of thousands of PQ entries reads many fields.
    const auto* bytes = static_cast<const uint8_t*>(data.getData()) + offset;
    juce::juce_wchar small[64];
    std::vector<juce::juce_wchar> large;
    auto* chars = small;
    if ((size_t) length >= std::size(small))
    {
        large.resize((size_t) length + 1);
        chars = large.data();
    }
    for (int i = 0; i < length; ++i)
        chars[i] = bytes[i] == 0 ? (juce::juce_wchar) 0xFFFD : (juce::juce_wchar) bytes[i];
    chars[juce::jmax(0, length)] = 0;
    return juce::String(juce::CharPointer_UTF32(chars));
}

// Refuses a FIFO, a device or anything else that is not a plain file before
// it is opened (reading a FIFO would wait for a writer for ever).
void requireRegular(const juce::File& f)
{
    if (DDPSetFolder::nodeOf(f) == DDPSetFolder::Node::other)
        fail(f.getFileName() + " is not a regular file (a FIFO, a device or a socket), so the DDP image set cannot be read.");
}

juce::MemoryBlock readControlFile(const juce::File& file, const Context& context)
{
    juce::MemoryBlock data;
    using Status = DDPSetFolder::Status;
    switch (DDPSetFolder::readWhole(file, DDPReader::maxControlFileSize, data))
    {
        case Status::ok: break;
        case Status::notRegular: requireRegular(file); [[fallthrough]];
        case Status::missing:
        case Status::unreadable: fail("File " + file.getFileName() + " cannot be read.");
        case Status::tooLarge: fail("File " + file.getFileName() + " is too large for a DDP control file.");
    }
    if (context.cipher != nullptr)
        ControlFileCipher::decipher(*context.cipher, data.getData(), data.getSize());
    return data;
}

// A number field that may be blank (0) or hold anything a writer put there
// (also 0): only used where the reader can check the outcome otherwise.
int looseNumber(const juce::String& text)
{
    const auto t = text.trim();
    return t.isNotEmpty() && t.containsOnly("0123456789") ? t.getIntValue() : 0;
}

juce::int64 number(const juce::String& text, const juce::String& what)
{
    const auto t = text.trim();
    if (t.isEmpty() || ! t.containsOnly("0123456789"))
        fail("Invalid " + what + " \"" + shown(text) + "\" in DDPMS file.");
    return t.getLargeIntValue();
}

// A length or start of an image stream, in blocks: no CD holds more than 100
// minutes of them.
juce::int64 discBlocks(const juce::String& text, const juce::String& what, const juce::String& name)
{
    const auto n = number(text, what);
    if (n > DDPReader::maxDiscFrames)
        fail("The DDPMS file gives the image " + shown(name) + " the " + what + " " + juce::String(n)
             + " blocks, more than a CD holds (" + juce::String(DDPReader::maxDiscFrames) + " blocks, 100 minutes).");
    return n;
}

struct PQFile
{
    juce::MemoryBlock data;
    juce::String name;
    int count = 0;
    bool zeroISRCIsNone = false;

    juce::String get(int record, int offset, int length) const
    {
        return field(data, (size_t) record * DDPRecords::pqRecordSize + (size_t) offset, length);
    }
    // The record's bytes from `offset` on. Marks, digits and blanks are read
    // from them in place: a set of thousands of entries makes no text of them.
    const uint8_t* bytes(int record, int offset) const
    {
        return static_cast<const uint8_t*>(data.getData()) + (size_t) record * DDPRecords::pqRecordSize + (size_t) offset;
    }
    bool startsWith(int record, const char* prefix) const
    {
        return std::memcmp(bytes(record, 0), prefix, std::strlen(prefix)) == 0;
    }
    juce::String where(int record) const
    {
        return "record " + juce::String(record + 1) + " of PQ descriptor file " + name;
    }

    int twoDigits(int record, int offset) const
    {
        int v = 0;
        for (int i = 0; i < 2; ++i)
        {
            const auto c = bytes(record, offset)[i];
            if (c != ' ' && (c < '0' || c > '9'))
                fail("Invalid entry in PQ descriptor file " + name + " (record " + juce::String(record + 1) + ").");
            v = v * 10 + (c == ' ' ? 0 : (int) (c - '0'));
        }
        return v;
    }
    int track(int record) const { return twoDigits(record, 4); }
    int index(int record) const { return twoDigits(record, 6); }
    CDDuration time(int record) const
    {
        const int m = twoDigits(record, 10), s = twoDigits(record, 12), f = twoDigits(record, 14);
        if (s >= 60 || f >= CDDuration::framesPerSecond)
            fail("The time " + shown(get(record, 10, 2) + ":" + get(record, 12, 2) + ":" + get(record, 14, 2)) + " in "
                 + where(record) + " is not a disc time: seconds run to 59 and frames to 74.");
        return CDDuration(m, s, f);
    }
    bool blank(int record, int offset, int length) const
    {
        const auto* b = bytes(record, offset);
        return std::all_of(b, b + length, [](uint8_t c) { return c == ' '; });
    }
    juce::String isrc(int record) const
    {
        if (blank(record, 20, 12))
            return {};
        const auto code = get(record, 20, 12).trim();
        // Writers that copy a disc's subcode, or fill an empty field, write zeros for "no ISRC".
        if (zeroISRCIsNone && code.containsOnly("0"))
            return {};
        return code;
    }
    bool isEntry(int record) const { return startsWith(record, "VVVS"); }
    bool isLeadIn(int record) const { return startsWith(record, "VVVS0000"); }
    juce::String upc(int record) const { return blank(record, 32, 13) ? juce::String() : get(record, 32, 13).trim(); }
};

// What DDPMS says about the set: its image streams in order and the names of
// its PQ descriptor and CD-TEXT files.
struct StreamTable
{
    std::vector<Stream> streams;
    juce::String pqName, cdTextName;
    juce::String msName;
    bool dataStream = false;
};

// DDPID: the set's level and the MCN/UPC it carries. Checks that the file
// exists, that it holds at least the level and UPC fields and that the level
// is one this reader knows (DDP 1.00, 1.01 or 2.00). Returns the UPC.
juce::String readIdentification(const Context& context, DDPReader::Result& result)
{
    const auto idFile = context.set.find("ddpid");
    if (idFile == juce::File())
        fail("File not found: DDPID.");
    const auto id = readControlFile(idFile, context);
    const juce::String notValid = "This is not a valid DDP 1.00, 1.01 or 2.00 fileset.";
    if (id.getSize() < 21)
        fail(notValid);
    const auto level = field(id, 0, 8);
    if (level != "DDP 1.00" && level != "DDP 1.01" && level != "DDP 2.00")
        fail(notValid);
    // The medium type: a DVD's set says "DV" where a CD's says "CD".
    if (id.getSize() >= 89 && field(id, 87, 2) == "DV")
        fail("This is the DDP image set of a DVD, not of an audio CD.");
    result.level = level;
    result.setFiles.add(idFile.getFileName());
    auto upc = field(id, 8, 13).trim();
    if (context.foreign() && upc.containsOnly("0"))
        upc = {};   // some writers fill the field with zeros for "no MCN"
    return upc;
}

using SizeMismatch = std::function<void(const juce::String&, const juce::File&, juce::int64, int)>;

// The CD mode of an image stream's record, which sets its block size: audio
// (DA) before at most one data stream (mode 1 in a session of its own).
void readStreamMode(const Context& context, const juce::MemoryBlock& ms, size_t offset, const StreamTable& table,
                    Stream& s)
{
    const auto cdm = field(ms, offset + 38, 2);
    if (context.foreign() && table.streams.empty() && cdm != "DA")
        fail("This is the DDP image set of a data CD (its first stream is not audio), not of an audio CD.");
    if (cdm == "DA")
    {
        if (table.dataStream)
            fail("Audio image " + s.name + " follows the data image in DDPMS file.");
        s.audio = true;
        s.blockSize = 2352;
    }
    else if (cdm == "10")
    {
        if (field(ms, offset + 91, 1) != "S")
            fail("Data image found on same session as audio image.");
        if (table.dataStream)
            fail("More than one data session found in DDPMS file.");
        const auto ssm = field(ms, offset + 40, 1);
        s.blockSize = ssm == "0" ? 2048 : ssm == "1" ? 2332 : ssm == "2" ? 2336 : ssm == "3" ? 2340 : 2352;
        if (context.foreign() && s.blockSize != 2048)
            fail("The data session of this DDP image set is stored in blocks of " + juce::String(s.blockSize)
                 + " bytes; the program delivers a data session of 2,048-byte blocks only.");
    }
    else if (context.foreign())
    {
        fail("This DDP image set holds a stream in CD mode " + shown(cdm)
             + ", which is not audio; the program delivers audio CDs with at most one data session (mode 1) after the audio.");
    }
    else
    {
        fail("CD Mode " + shown(cdm) + " not supported.");
    }
}

// The record of an image stream, which must name a file inside the folder
// and have a numeric length and start (when given) that fit on a CD.
// `streamSum`: the blocks of the streams before, where a stream without a
// start begins.
Stream readImageStream(const Context& context, const juce::MemoryBlock& ms, size_t offset, const StreamTable& table,
                       juce::int64 streamSum)
{
    const auto name = field(ms, offset + 74, 17).trim();
    if (! DDPSetFolder::isPlainName(name))
        fail("Invalid image file name \"" + shown(name) + "\" in DDPMS file.");
    if ((int) table.streams.size() >= DDPReader::maxImageStreams)
        fail("The DDPMS file lists more than " + juce::String(DDPReader::maxImageStreams) + " image streams.");
    Stream s;
    s.name = name;
    s.file = DDPSetFolder::childOf(context.folder(), name);
    s.length = discBlocks(field(ms, offset + 14, 8), "length", name);
    const auto dss = field(ms, offset + 22, 8);
    s.start = dss.trim().isEmpty() ? streamSum : discBlocks(dss, "start", name);
    s.pregap = looseNumber(field(ms, offset + 42, 4)) + looseNumber(field(ms, offset + 46, 4));
    readStreamMode(context, ms, offset, table, s);
    return s;
}

// An image file whose size disagrees with its record goes to `mismatch`; an
// image of another writer that ends in part of a block is warned about.
void checkImageSize(const Context& context, const Stream& s, DDPReader::Result& result, const SizeMismatch& mismatch)
{
    const auto found = context.set.find(s.name);
    juce::int64 size = 0;
    if (found == juce::File() || DDPSetFolder::nodeOf(found, &size) != DDPSetFolder::Node::regular)
        return;
    if (size / s.blockSize != s.length)
        mismatch(s.name, found, s.length, s.blockSize);
    else if (context.foreign() && size % s.blockSize != 0)
        result.messages.push_back({ false, found.getFileName() + " ends with " + juce::String(size % s.blockSize)
                                               + " bytes that do not fill a whole block of " + juce::String(s.blockSize)
                                               + " bytes; they are not part of the disc and are left out." });
}

// DDPMS: one record per stream. Only records for the disc's main channel
// (D0, S0) count. Image streams (readImageStream) are at most
// maxImageStreams. The PQ descriptor and CD-TEXT records give their files'
// names and lengths. A file whose size disagrees with its record goes to
// `mismatch`. The file must end on a whole record.
StreamTable readStreamRecords(const Context& context, DDPReader::Result& result, const SizeMismatch& mismatch)
{
    const auto msFile = context.set.find("ddpms");
    if (msFile == juce::File())
        fail("File not found: DDPMS.");
    const auto ms = readControlFile(msFile, context);
    StreamTable table;
    table.msName = msFile.getFileName();
    juce::int64 streamSum = 0;
    const size_t recordSize = DDPRecords::streamRecordSize;
    size_t offset = 0;
    for (; offset + recordSize <= ms.getSize(); offset += recordSize)
    {
        const auto dst = field(ms, offset + 4, 2);
        if (dst != "D0" && dst != "S0")
            continue;
        const auto sub = field(ms, offset + 30, 8);
        if (sub == "        ")
        {
            auto s = readImageStream(context, ms, offset, table, streamSum);
            table.dataStream = table.dataStream || ! s.audio;
            checkImageSize(context, s, result, mismatch);
            streamSum += s.length;
            table.streams.push_back(s);
        }
        else if (sub == "PQ DESCR" || sub == "CDTEXT  ")
        {
            const auto name = field(ms, offset + 74, 17).trim();
            if (! DDPSetFolder::isPlainName(name))
                fail("Invalid file name \"" + shown(name) + "\" in DDPMS file.");
            const auto length = number(field(ms, offset + 14, 8), "length");
            const auto f = context.set.find(name);
            juce::int64 size = 0;
            if (f != juce::File() && DDPSetFolder::nodeOf(f, &size) == DDPSetFolder::Node::regular && size != length)
                mismatch(name, f, length, 1);
            (sub == "PQ DESCR" ? table.pqName : table.cdTextName) = name;
        }
        else
        {
            fail("Invalid SUB identifier " + shown(sub) + " in DDPMS file.");
        }
    }
    if (offset != ms.getSize())
        fail("The DDPMS file is truncated: its last stream record is incomplete.");
    return table;
}

// The files DDPMS names: at least one image stream, the first of them audio;
// every image file, the PQ descriptor file and the CD-TEXT file (when named)
// present in the folder (matched ignoring case). Returns the PQ file.
juce::File findSetFiles(const Context& context, StreamTable& table, DDPReader::Result& result)
{
    result.setFiles.add(table.msName);
    if (table.streams.empty())
        fail("No data image found in DDPMS file.");
    if (! table.streams.front().audio)
        fail("First session is not an audio session.");

    for (auto& s : table.streams)
    {
        const auto f = context.set.find(s.name);
        if (f == juce::File() || DDPSetFolder::nodeOf(f) == DDPSetFolder::Node::none)
            fail("Invalid or non-existing image file " + s.name + ".");
        requireRegular(f);
        s.file = f;
        result.setFiles.addIfNotAlreadyThere(f.getFileName());
    }
    const auto pqFile = table.pqName.isEmpty() ? juce::File() : context.set.find(table.pqName);
    if (pqFile == juce::File() || DDPSetFolder::nodeOf(pqFile) == DDPSetFolder::Node::none)
        fail("Invalid or non-existing PQ file " + table.pqName + ".");
    result.setFiles.addIfNotAlreadyThere(pqFile.getFileName());
    if (table.cdTextName.isNotEmpty())
    {
        const auto f = context.set.find(table.cdTextName);
        if (f == juce::File() || DDPSetFolder::nodeOf(f) == DDPSetFolder::Node::none)
            fail("Invalid or non-existing CD-Text file " + table.cdTextName + ".");
        requireRegular(f);
        result.cdTextFile = f;
        result.setFiles.addIfNotAlreadyThere(f.getFileName());
    }
    result.audioImage = table.streams.front().file;
    return pqFile;
}

// The PQ entries of the audio session, up to its lead-out.
struct AudioSession
{
    PQFile pq;
    int leadOut = 0;           // record of the audio lead-out (VVVSAA)
    int tracks = 0;            // N: the last audio track's number
    int audioStreams = 0;      // A: image streams that hold audio
    CDDuration leadOutTime;
};

// PQDESCR: whole records only; an audio lead-out entry; a last audio track
// of at least 1 before it; and as many audio tracks as audio image files
// (or all tracks in a single image).
AudioSession readPQEntries(const juce::File& pqFile, const StreamTable& table, const Context& context)
{
    AudioSession session;
    auto& pq = session.pq;
    pq.name = table.pqName;
    pq.zeroISRCIsNone = context.foreign();
    pq.data = readControlFile(pqFile, context);
    if (pq.data.getSize() % DDPRecords::pqRecordSize != 0)
        fail("The PQ descriptor file " + pq.name + " is truncated: its last record is incomplete.");
    pq.count = (int) (pq.data.getSize() / DDPRecords::pqRecordSize);
    while (session.leadOut < pq.count && ! pq.startsWith(session.leadOut, "VVVSAA"))
        ++session.leadOut;
    if (session.leadOut == pq.count)
        fail("No leadout (AA) packet found in PQ descriptor file " + pq.name + ".");
    session.leadOutTime = pq.time(session.leadOut);
    session.tracks = session.leadOut > 0 ? pq.track(session.leadOut - 1) : 0;
    if (session.tracks < 1)
        fail("No audio track found in PQ descriptor file " + pq.name + ".");
    const int S = (int) table.streams.size();
    session.audioStreams = table.dataStream ? S - 1 : S;
    if (session.tracks > session.audioStreams && session.audioStreams != 1)
        fail("There are more audio tracks than audio image files.");
    if (session.tracks < session.audioStreams)
        fail("There are more audio image files than audio tracks.");
    return session;
}

// One row from a PQ entry that lasts until `end`: the part of the entry that
// lies inside the stream's image refers to it; times must not run backwards.
IndexItemPtr makeRow(const PQFile& pq, const juce::String& folder, const juce::String& imageName, int record,
                     int track, const Stream& stream, CDDuration end)
{
    const auto t = pq.time(record);
    if (t.getTimeInFrames() > end.getTimeInFrames())
        fail("The entries of PQ descriptor file " + pq.name + " are not in time order.");
    auto row = makeIndexItem();
    row->track = track;
    row->index = pq.index(record);
    const auto offsetInImage = t - CDDuration((int) stream.start);
    if (offsetInImage.getTimeInFrames() >= 0)
    {
        row->fileDir = folder;
        row->fileName = imageName;
        row->fileOffset = offsetInImage;
    }
    row->length = end - t;
    row->isrc = pq.isrc(record);
    return row;
}

// The audio rows, walking backwards from the last track to the first: each
// track's entries (VVVS with its number) become rows that end where the next
// begins. Returns the MCN/UPC the PQ entries carry (the earliest one given).
// In a set of another writer every index point from index 1 on must lie in
// its image: one before the image begins would have no audio.
juce::String readRows(const AudioSession& session, const StreamTable& table, const Context& context,
                      DDPReader::Result& result)
{
    const auto& pq = session.pq;
    juce::String pqUPC = pq.upc(session.leadOut);
    CDDuration T = session.leadOutTime;
    const int A = session.audioStreams;
    int p = session.leadOut - 1;
    std::vector<IndexItemPtr> lastFirst;   // the rows from the last, put in order once at the end
    lastFirst.reserve((size_t) juce::jmax(0, p + 1));
    // The texts every row shares, made once: the folder, and the name of the image read last.
    const auto folder = context.folder().getFullPathName();
    juce::File named;
    juce::String imageName;
    for (int k = session.tracks; k >= 1 && p >= 0;)
    {
        if (! pq.isEntry(p) || pq.track(p) != k)
        {
            --k;
            continue;
        }
        const auto& stream = table.streams[(size_t) (A == 1 ? 0 : k - 1)];
        if (stream.file != named)
        {
            named = stream.file;
            imageName = named.getFileName();
        }
        auto row = makeRow(pq, folder, imageName, p, k, stream, T);
        if (context.foreign() && row->index >= 1 && ! row->hasFile())
            fail("Track " + juce::String(k) + (row->index == 1 ? "" : " index " + juce::String(row->index))
                 + " begins at " + pq.time(p).toString() + ", before the audio image " + stream.file.getFileName()
                 + " begins (at " + CDDuration((int) stream.start).toString()
                 + " by the DDPMS file): the set does not hold the audio of track " + juce::String(k) + ".");
        T = pq.time(p);
        if (const auto upc = pq.upc(p); upc.isNotEmpty())
            pqUPC = upc;
        lastFirst.push_back(row);
        --p;
    }
    result.items.ensureStorageAllocated(result.items.size() + (int) lastFirst.size());
    for (auto row = lastFirst.rbegin(); row != lastFirst.rend(); ++row)
        result.items.add(*row);
    for (; p >= 0; --p)
        if (pq.upc(p).isNotEmpty())
            pqUPC = pq.upc(p);
    return pqUPC;
}

// Whether the data image holds an ISO 9660 primary volume descriptor (type
// 1, "CD001", version 1) in the 16th block of the volume that begins at
// `block`: where an ISO 9660 volume has it, not anywhere in the image.
bool holdsISOVolumeAt(const Stream& data, juce::int64 block)
{
    constexpr uint8_t descriptor[] = { 1, 'C', 'D', '0', '0', '1', 1 };
    const juce::int64 sector = (block + 16) * data.blockSize;
    // The 2,048 user bytes of a raw sector follow its header.
    const int lastStart = data.blockSize - 2048;
    std::vector<uint8_t> bytes((size_t) lastStart + sizeof(descriptor));
    if (! DDPSetFolder::readAt(data.file, sector, bytes.data(), bytes.size()))
        return false;
    for (int at = 0; at <= lastStart; at += 8)
        if (std::memcmp(bytes.data() + at, descriptor, sizeof(descriptor)) == 0)
            return true;
    return false;
}

// The data session of an Enhanced CD: a lead-in entry (VVVS00) right after
// the audio lead-out, a data lead-out after it, entries of exactly one track
// (the one after the last audio track) in between with an index 1, where the
// data image holds an ISO 9660 volume, and lead-out and lead-in lengths that
// do not run backwards. Returns the record of the data lead-out.
int readDataSession(const AudioSession& session, const StreamTable& table, const Context& context,
                    DDPReader::Result& result)
{
    const auto& pq = session.pq;
    result.hasDataSession = true;
    const int leadIn = session.leadOut + 1;
    if (leadIn >= pq.count || ! pq.startsWith(leadIn, "VVVS00"))
        fail("No leadin (00) packet found in data session Enhanced CD.");
    const auto dataLeadInTime = pq.time(leadIn);
    result.leadOutLength = dataLeadInTime - session.leadOutTime;
    int dataLeadOut = leadIn + 1;
    while (dataLeadOut < pq.count && ! pq.startsWith(dataLeadOut, "VVVSAA"))
        ++dataLeadOut;
    if (dataLeadOut >= pq.count)
        fail("No leadout (AA) packet found in data session Enhanced CD.");
    CDDuration T = pq.time(dataLeadOut);
    const int D = pq.track(dataLeadOut - 1);
    if (dataLeadOut - 1 == leadIn || D != session.tracks + 1)
        fail("Invalid number of data tracks found in data session.");
    const auto& data = table.streams.back();
    if (context.foreign())
    {
        for (int q = leadIn + 1; q < dataLeadOut; ++q)
            if (! pq.isEntry(q) || pq.track(q) != D)
                fail("Invalid number of data tracks found in data session: " + pq.where(q)
                     + " is not an entry of the data track " + juce::String(D) + ".");
        juce::int64 size = 0;
        DDPSetFolder::nodeOf(data.file, &size);
        const CDDuration end((int) (data.start + size / data.blockSize));
        if (T.getTimeInFrames() > end.getTimeInFrames())
            fail("The PQ descriptor file " + pq.name + " puts the lead-out of the data session at " + T.toString()
                 + ", past the end of the data image " + data.file.getFileName() + " at " + end.toString() + ".");
    }
    for (int q = dataLeadOut - 1; q > leadIn && pq.track(q) == D; --q)
    {
        auto row = makeRow(pq, context.folder().getFullPathName(), data.file.getFileName(), q, D, data, T);
        T = pq.time(q);
        result.dataItems.insert(0, row);
    }
    if (! result.dataItems.isEmpty())
        result.dataLeadInLength = pq.time(leadIn + 1) - dataLeadInTime;
    if (result.leadOutLength.getTimeInFrames() < 0 || result.dataLeadInLength.getTimeInFrames() < 0)
        fail("The entries of PQ descriptor file " + pq.name + " are not in time order.");

    // The volume begins at the data track's index 1.
    const IndexItem* volume = nullptr;
    for (const auto& row : result.dataItems)
        if (volume == nullptr && row->index == 1)
            volume = row.get();
    if (volume == nullptr || ! volume->hasFile()
        || ! holdsISOVolumeAt(data, volume->fileOffset.getTimeInFrames()))
        fail(data.name + " is not a valid ISO file.");
    return dataLeadOut;
}

// A set of another writer ends with its (last) lead-out: after it only
// further lead-out entries (the final lead-out) may follow, since any other
// entry would be left out of the disc without a word.
void checkNothingAfterLeadOut(const PQFile& pq, int leadOut)
{
    for (int r = leadOut + 1; r < pq.count; ++r)
        if (! pq.startsWith(r, "VVVSAA"))
            fail("The PQ descriptor file " + pq.name + " holds entries after the lead-out of the disc ("
                 + pq.where(r) + (pq.isEntry(r) ? ": track " + shown(pq.get(r, 4, 2)) + " index " + shown(pq.get(r, 6, 2))
                                                : juce::String(": not a PQ entry"))
                 + "); the disc would end before them.");
}

// The audio entries as the set gives them, and for a set of another writer
// the rules of an audio CD: entries are PQ entries ("VVVS"), the first track
// is 1 and starts no earlier than 00:02:00, tracks follow one another by one,
// each has an index 1, indexes of a track rise by one from 0 or 1, times rise.
void readAudioEntries(const AudioSession& session, bool strict, DDPReader::Result& result)
{
    const auto& pq = session.pq;
    int lastTrack = 0, lastIndex = 0, lastTime = -1;
    const auto where = " in PQ descriptor file " + pq.name + ".";
    auto checkTrackEnd = [&] {
        if (strict && lastTrack > 0 && lastIndex < 1)
            fail("Track " + juce::String(lastTrack) + " has a pause (index 0) but no index 1" + where
                 + " It holds no audio of its own.");
    };
    result.audioEntries.reserve((size_t) session.leadOut);
    for (int r = 0; r < session.leadOut; ++r)
    {
        if (pq.isLeadIn(r))
            continue;
        if (strict && ! pq.isEntry(r))
            fail("Record " + juce::String(r + 1) + " of PQ descriptor file " + pq.name + " is not a PQ entry.");
        DDPReader::PQPoint point { pq.track(r), pq.index(r), pq.time(r), pq.isrc(r) };
        if (strict)
        {
            if (lastTrack == 0 && point.track != 1)
                fail("The tracks of this DDP image set are not in order: its first track is "
                     + juce::String(point.track) + ", not 1" + where);
            if (point.track != lastTrack)
                checkTrackEnd();
            if (point.track != lastTrack && point.track != lastTrack + 1)
                fail("The tracks of this DDP image set are not in order: track " + juce::String(point.track)
                     + " follows track " + juce::String(lastTrack) + where);
            if (point.track == lastTrack && point.index != lastIndex + 1)
                fail("The index points of track " + juce::String(point.track) + " are not in order: index "
                     + juce::String(point.index) + " follows index " + juce::String(lastIndex) + where);
            if (point.track != lastTrack && point.index > 1)
                fail("Track " + juce::String(point.track) + " begins with index " + juce::String(point.index)
                     + where);
            if (point.time.getTimeInFrames() <= lastTime)
                fail("The entries of PQ descriptor file " + pq.name + " are not in time order.");
            if (point.track == 1 && point.index == 1 && point.time.getTimeInFrames() < 150)
                fail("Track 1 starts at " + point.time.toString()
                     + ", before 00:02:00: this is not the layout of an audio CD.");
        }
        lastTrack = point.track;
        lastIndex = point.index;
        lastTime = point.time.getTimeInFrames();
        result.audioEntries.push_back(point);
    }
    checkTrackEnd();
    result.audioLeadOut = session.leadOutTime;
    if (strict && session.leadOutTime.getTimeInFrames() <= lastTime)
        fail("The entries of PQ descriptor file " + pq.name + " are not in time order.");
}

// Where a set of another writer's single audio image lies on the disc: at
// its DSS when the image reaches the lead-out from there (an image holding
// the first pre-gap), else after the pre-gap DDPMS gives (PRE1 + PRE2) when
// that way it ends exactly at the lead-out (an image without the pre-gap).
// Neither: the PQ entries point past the end of the image.
void placeAudioImage(StreamTable& table, const AudioSession& session)
{
    auto& first = table.streams.front();
    auto& last = table.streams[(size_t) (session.audioStreams - 1)];
    const juce::int64 leadOut = session.leadOutTime.getTimeInFrames();
    auto frames = [](const Stream& s) {
        juce::int64 size = 0;
        DDPSetFolder::nodeOf(s.file, &size);
        return size / s.blockSize;
    };
    if (session.audioStreams == 1)
    {
        if (first.start + frames(first) < leadOut && first.pregap > 0
            && first.start + first.pregap + frames(first) == leadOut)
            first.start += first.pregap;
    }
    if (last.start + frames(last) < leadOut)
        fail("The PQ descriptor file " + session.pq.name + " points past the end of the audio image "
             + last.file.getFileName() + ": its lead-out lies at " + session.leadOutTime.toString()
             + ", the image ends at " + CDDuration((int) (last.start + frames(last))).toString() + ".");
}

// The project's fixed pregap row stands for the first 150 frames of track
// 1's pause: a pause row of track 1 loses those frames (or goes when it has
// no more), and its ISRC becomes the pregap row's. A first row that starts
// after 00:02:00 without a pause row of its own gets one (a set that gives no
// track 1 index 0 entry), so every row stays at its frame.
void joinPregap(const juce::String& pqName, const Stream& image, const juce::File& folder, DDPReader::Result& result)
{
    if (result.items.isEmpty())
        fail("No audio track found in PQ descriptor file " + pqName + ".");
    auto first = result.items.getFirst();
    result.pregapISRC = first->isrc;
    if (first->track == 1 && first->index == 0)
    {
        if (first->length.getTimeInFrames() > 150)
        {
            if (first->hasFile())
            {
                first->fileOffset += CDDuration(150);
            }
            else if (! result.audioEntries.empty()
                     && result.audioEntries.front().time.getTimeInFrames() + 150 >= image.start)
            {
                // The part of the pause beyond the fixed 150 frames lies in the image.
                first->fileDir = folder.getFullPathName();
                first->fileName = image.file.getFileName();
                first->fileOffset = CDDuration((int) (result.audioEntries.front().time.getTimeInFrames() + 150 - image.start));
            }
            first->length -= CDDuration(150);
        }
        else
        {
            result.items.remove(0);
        }
    }
    else if (first->track == 1 && ! result.audioEntries.empty() && result.audioEntries.front().time.getTimeInFrames() > 150)
    {
        const int t = result.audioEntries.front().time.getTimeInFrames();
        auto pause = makeIndexItem();
        pause->track = 1;
        pause->index = 0;
        pause->length = CDDuration(t - 150);
        if (150 >= image.start)
        {
            pause->fileDir = folder.getFullPathName();
            pause->fileName = image.file.getFileName();
            pause->fileOffset = CDDuration((int) (150 - image.start));
        }
        result.items.insert(0, pause);
    }
}

// A set of another writer may give a track's ISRC on each of its entries, on
// its index 1 only, or on its pause only. The project keeps it once, on the
// track's first row (the fixed pregap row for track 1), as the program's own
// sets hold it, and the entries carry it on the track's first entry. Where a
// track's entries give two codes, its index 1's is kept, with a warning.
void keepISRCOncePerTrack(DDPReader::Result& result)
{
    std::map<int, juce::String> kept;
    std::map<int, juce::StringArray> given;
    for (const auto& e : result.audioEntries)
    {
        if (e.isrc.isEmpty())
            continue;
        given[e.track].addIfNotAlreadyThere(e.isrc);
        if (e.index == 1)
            kept[e.track] = e.isrc;
    }
    for (const auto& [track, codes] : given)
    {
        auto& code = kept[track];
        if (code.isEmpty())
            code = codes[0];
        if (codes.size() > 1)
        {
            juce::StringArray quoted;
            for (const auto& c : codes)
                quoted.add("\"" + shown(c) + "\"");
            result.messages.push_back({ false, "The PQ entries of track " + juce::String(track) + " give "
                                                   + juce::String(codes.size()) + " different ISRCs ("
                                                   + quoted.joinIntoString(", ") + "); the program keeps \""
                                                   + shown(code) + "\"." });
        }
    }
    auto codeOf = [&kept](int track) {
        const auto it = kept.find(track);
        return it == kept.end() ? juce::String() : it->second;
    };
    int previous = 0;
    for (auto& e : result.audioEntries)
    {
        e.isrc = e.track != previous ? codeOf(e.track) : juce::String();
        previous = e.track;
    }
    result.pregapISRC = codeOf(1);
    previous = 1;   // the pregap row is track 1's first
    for (auto& row : result.items)
    {
        row->isrc = row->track != previous ? codeOf(row->track) : juce::String();
        previous = row->track;
    }
}

void readSet(const Context& context, DDPReader::Result& result)
{
    // A file whose length disagrees with DDPMS: an error, or a warning that
    // the read goes on past.
    auto mismatch = [&](const juce::String& name, const juce::File& file, juce::int64 expected, int blockSize) {
        auto text = "File " + name + " has a different length than as specified in the DDPMS file.";
        juce::int64 size = 0;
        DDPSetFolder::nodeOf(file, &size);
        const auto actual = size / blockSize;
        if (context.foreign() && actual < expected)
            text = "File " + name + " is shorter than the DDPMS file says (" + juce::String(actual) + " of "
                 + juce::String(expected) + (blockSize == 1 ? " bytes" : " blocks") + "): the set is truncated.";
        if (context.lengthMismatchIsError)
            fail(text);
        result.messages.push_back({ false, text });
    };

    const auto idUPC = readIdentification(context, result);
    auto table = readStreamRecords(context, result, mismatch);
    const auto pqFile = findSetFiles(context, table, result);
    result.mcn = idUPC;
    const auto session = readPQEntries(pqFile, table, context);
    readAudioEntries(session, context.foreign(), result);
    if (context.foreign())
        placeAudioImage(table, session);
    result.imageStartFrame = (int) table.streams.front().start;
    auto pqUPC = readRows(session, table, context, result);
    if (context.foreign() && pqUPC.containsOnly("0"))
        pqUPC = {};

    // The PQ entries' MCN/UPC wins over DDPID's; a difference is reported.
    if (pqUPC.isNotEmpty())
    {
        if (idUPC.isNotEmpty() && idUPC != pqUPC)
            result.messages.push_back({ false, "Different MCN/UPC found in DDPID and " + table.pqName
                                                   + ", the value found in the " + table.pqName + " will be used." });
        result.mcn = pqUPC;
    }
    if (context.foreign() && result.mcn.isNotEmpty() && ! DDPRecords::isWellFormedUPC(result.mcn))
        fail("The MCN/UPC \"" + shown(result.mcn) + "\" of this DDP image set is malformed: it needs 13 digits.");

    int lastLeadOut = session.leadOut;
    if (table.dataStream)
        lastLeadOut = readDataSession(session, table, context, result);
    if (context.foreign())
        checkNothingAfterLeadOut(session.pq, lastLeadOut);
    joinPregap(table.pqName, table.streams.front(), context.folder(), result);
    if (context.foreign())
        keepISRCOncePerTrack(result);
}
}

juce::String DDPReader::Result::errorText() const
{
    if (! messages.empty() && messages.back().isError)
        return messages.back().text;
    return {};
}

DDPReader::Result DDPReader::read(const juce::File& folder, const juce::BlowFish& cipher, bool lengthMismatchIsError)
{
    Options options;
    options.cipher = &cipher;
    options.lengthMismatchIsError = lengthMismatchIsError;
    return read(folder, options);
}

DDPReader::Result DDPReader::read(const juce::File& folder, const Options& options)
{
    Result result;
    try
    {
        if (! folder.isDirectory())
            fail("The folder " + folder.getFullPathName() + " does not exist.");
        Context context { DDPSetFolder(folder), options.cipher, options.lengthMismatchIsError };
        readSet(context, result);
        result.ok = true;
    }
    catch (const Failure& f)
    {
        result.messages.push_back({ true, f.text });
        result.ok = false;
    }
    return result;
}
