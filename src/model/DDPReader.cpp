#include "DDPReader.h"

#include <functional>

#include "ControlFileCipher.h"
#include "ISOfile.h"
#include "DDPRecords.h"

namespace
{
struct Stream
{
    juce::File file;
    juce::String name;
    int blockSize = 2352;
    juce::int64 length = 0;
    juce::int64 start = 0;
    bool audio = false;
};

// Thrown to end the read with an error message.
struct Failure
{
    juce::String text;
};

[[noreturn]] void fail(const juce::String& text) { throw Failure { text }; }

juce::String field(const juce::MemoryBlock& data, size_t offset, int length)
{
    return juce::String(static_cast<const char*>(data.getData()) + offset, (size_t) length);
}

// The expected name, else the folder's file whose name equals it ignoring
// case (the last of them in name order); a non-existent file when none.
juce::File lookUp(const juce::File& folder, const juce::String& name)
{
    const auto exact = folder.getChildFile(name);
    if (exact.existsAsFile())
        return exact;
    auto files = folder.findChildFiles(juce::File::findFiles, false, "*");
    files.sort();
    juce::File found;
    for (auto& f : files)
        if (f.getFileName().equalsIgnoreCase(name))
            found = f;
    return found;
}

// A name from DDPMS must stay inside the set's folder.
bool isPlainFileName(const juce::String& name)
{
    return name.isNotEmpty() && name != "." && name != ".." && ! name.containsAnyOf("/\\")
        && ! name.containsChar(0);
}

juce::MemoryBlock readControlFile(const juce::File& file, const juce::BlowFish& cipher)
{
    if (file.getSize() > DDPReader::maxControlFileSize)
        fail("File " + file.getFileName() + " is too large for a DDP control file.");
    juce::MemoryBlock plain;
    if (! ControlFileCipher::readPlain(cipher, file, plain))
        fail("File " + file.getFileName() + " cannot be read.");
    return plain;
}

juce::int64 number(const juce::String& text, const juce::String& what)
{
    const auto t = text.trim();
    if (t.isEmpty() || ! t.containsOnly("0123456789"))
        fail("Invalid " + what + " \"" + text + "\" in DDPMS file.");
    return t.getLargeIntValue();
}

struct PQFile
{
    juce::MemoryBlock data;
    juce::String name;
    int count = 0;

    juce::String get(int record, int offset, int length) const
    {
        return field(data, (size_t) record * DDPRecords::pqRecordSize + (size_t) offset, length);
    }
    bool startsWith(int record, const char* prefix) const { return get(record, 0, 6) == prefix; }

    int twoDigits(int record, int offset) const
    {
        int v = 0;
        for (auto c : get(record, offset, 2))
        {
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
        return CDDuration(twoDigits(record, 10), twoDigits(record, 12), twoDigits(record, 14));
    }
    juce::String isrc(int record) const { return get(record, 20, 12).trim(); }
    juce::String upc(int record) const { return get(record, 32, 13).trim(); }
};

// What DDPMS says about the set: its image streams in order and the names of
// its PQ descriptor and CD-TEXT files.
struct StreamTable
{
    std::vector<Stream> streams;
    juce::String pqName, cdTextName;
    bool dataStream = false;
};

// DDPID: the set's level and the MCN/UPC it carries. Checks that the file
// exists, that it holds at least the level and UPC fields and that the level
// is one this reader knows (DDP 1.00, 1.01 or 2.00). Returns the UPC.
juce::String readIdentification(const juce::File& folder, const juce::BlowFish& cipher)
{
    const auto idFile = lookUp(folder, "ddpid");
    if (! idFile.existsAsFile())
        fail("File not found: DDPID.");
    const auto id = readControlFile(idFile, cipher);
    const juce::String notValid = "This is not a valid DDP 1.00, 1.01 or 2.00 fileset.";
    if (id.getSize() < 21)
        fail(notValid);
    const auto level = field(id, 0, 8);
    if (level != "DDP 1.00" && level != "DDP 1.01" && level != "DDP 2.00")
        fail(notValid);
    return field(id, 8, 13).trim();
}

// DDPMS: one record per stream. Only records for the disc's main channel
// (D0, S0) count. Image streams must name a file inside the folder, have a
// numeric length (and start, when given), be audio (DA) before at most one
// data stream (mode 1 in a session of its own), and be at most
// maxImageStreams. The PQ descriptor and CD-TEXT records give their files'
// names and lengths. A file whose size disagrees with its record goes to
// `mismatch`. The file must end on a whole record.
StreamTable readStreamRecords(const juce::File& folder, const juce::BlowFish& cipher,
                              const std::function<void(const juce::String&)>& mismatch)
{
    const auto msFile = lookUp(folder, "ddpms");
    if (! msFile.existsAsFile())
        fail("File not found: DDPMS.");
    const auto ms = readControlFile(msFile, cipher);
    StreamTable table;
    juce::int64 streamSum = 0;
    const size_t recordSize = DDPRecords::streamRecordSize;
    size_t offset = 0;
    for (; offset + recordSize <= ms.getSize(); offset += recordSize)
    {
        const auto dst = field(ms, offset + 4, 2);
        if (dst != "D0" && dst != "S0")
            continue;
        const auto sub = field(ms, offset + 30, 8);
        const auto name = field(ms, offset + 74, 17).trim();
        const auto dsl = field(ms, offset + 14, 8);
        if (sub == "        ")
        {
            if (! isPlainFileName(name))
                fail("Invalid image file name \"" + name + "\" in DDPMS file.");
            if ((int) table.streams.size() >= DDPReader::maxImageStreams)
                fail("The DDPMS file lists more than " + juce::String(DDPReader::maxImageStreams) + " image streams.");
            Stream s;
            s.name = name;
            s.file = folder.getChildFile(name);
            s.length = number(dsl, "length");
            const auto dss = field(ms, offset + 22, 8);
            s.start = dss.trim().isEmpty() ? streamSum : number(dss, "start");
            const auto cdm = field(ms, offset + 38, 2);
            if (cdm == "DA")
            {
                if (table.dataStream)
                    fail("Audio image " + name + " follows the data image in DDPMS file.");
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
                table.dataStream = true;
            }
            else
            {
                fail("CD Mode " + cdm + " not supported.");
            }
            if (s.file.existsAsFile() && s.file.getSize() / s.blockSize != s.length)
                mismatch(name);
            streamSum += s.length;
            table.streams.push_back(s);
        }
        else if (sub == "PQ DESCR" || sub == "CDTEXT  ")
        {
            if (! isPlainFileName(name))
                fail("Invalid file name \"" + name + "\" in DDPMS file.");
            const auto length = number(dsl, "length");
            const auto f = folder.getChildFile(name);
            if (f.existsAsFile() && f.getSize() != length)
                mismatch(name);
            (sub == "PQ DESCR" ? table.pqName : table.cdTextName) = name;
        }
        else
        {
            fail("Invalid SUB identifier " + sub + " in DDPMS file.");
        }
    }
    if (offset != ms.getSize())
        fail("The DDPMS file is truncated: its last stream record is incomplete.");
    return table;
}

// The files DDPMS names: at least one image stream, the first of them audio;
// every image file, the PQ descriptor file and the CD-TEXT file (when named)
// present in the folder (matched ignoring case). Returns the PQ file.
juce::File findSetFiles(const juce::File& folder, StreamTable& table, DDPReader::Result& result)
{
    if (table.streams.empty())
        fail("No data image found in DDPMS file.");
    if (! table.streams.front().audio)
        fail("First session is not an audio session.");

    for (auto& s : table.streams)
    {
        const auto f = lookUp(folder, s.name);
        if (! f.existsAsFile())
            fail("Invalid or non-existing image file " + s.name + ".");
        s.file = f;
    }
    const auto pqFile = table.pqName.isEmpty() ? juce::File() : lookUp(folder, table.pqName);
    if (! pqFile.existsAsFile())
        fail("Invalid or non-existing PQ file " + table.pqName + ".");
    if (table.cdTextName.isNotEmpty())
    {
        const auto f = lookUp(folder, table.cdTextName);
        if (! f.existsAsFile())
            fail("Invalid or non-existing CD-Text file " + table.cdTextName + ".");
        result.cdTextFile = f;
    }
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
AudioSession readPQEntries(const juce::File& pqFile, const StreamTable& table, const juce::BlowFish& cipher)
{
    AudioSession session;
    auto& pq = session.pq;
    pq.name = table.pqName;
    pq.data = readControlFile(pqFile, cipher);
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
IndexItemPtr makeRow(const PQFile& pq, const juce::File& folder, int record, int track, const Stream& stream,
                     CDDuration end)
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
        row->fileDir = folder.getFullPathName();
        row->fileName = stream.file.getFileName();
        row->fileOffset = offsetInImage;
    }
    row->length = end - t;
    row->isrc = pq.isrc(record);
    return row;
}

// The audio rows, walking backwards from the last track to the first: each
// track's entries (VVVS with its number) become rows that end where the next
// begins. Returns the MCN/UPC the PQ entries carry (the earliest one given).
juce::String readRows(const AudioSession& session, const StreamTable& table, const juce::File& folder,
                      DDPReader::Result& result)
{
    const auto& pq = session.pq;
    juce::String pqUPC = pq.upc(session.leadOut);
    CDDuration T = session.leadOutTime;
    const int A = session.audioStreams;
    int p = session.leadOut - 1;
    for (int k = session.tracks; k >= 1 && p >= 0;)
    {
        if (pq.get(p, 0, 4) != "VVVS" || pq.track(p) != k)
        {
            --k;
            continue;
        }
        const auto& stream = table.streams[(size_t) (A == 1 ? 0 : k - 1)];
        auto row = makeRow(pq, folder, p, k, stream, T);
        T = pq.time(p);
        if (pq.upc(p).isNotEmpty())
            pqUPC = pq.upc(p);
        result.items.insert(0, row);
        --p;
    }
    for (; p >= 0; --p)
        if (pq.upc(p).isNotEmpty())
            pqUPC = pq.upc(p);
    return pqUPC;
}

// The data session of an Enhanced CD: a lead-in entry (VVVS00) right after
// the audio lead-out, a data lead-out after it, entries of exactly one track
// (the one after the last audio track) in between, a valid ISO 9660 image,
// and lead-out and lead-in lengths that do not run backwards.
void readDataSession(const AudioSession& session, const StreamTable& table, const juce::File& folder,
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
    if (ISOfile(data.file.getFullPathName()).getPrimVDpos() < 0)
        fail(data.name + " is not a valid ISO file.");
    for (int q = dataLeadOut - 1; q > leadIn && pq.track(q) == D; --q)
    {
        auto row = makeRow(pq, folder, q, D, data, T);
        T = pq.time(q);
        result.dataItems.insert(0, row);
    }
    if (! result.dataItems.isEmpty())
        result.dataLeadInLength = pq.time(leadIn + 1) - dataLeadInTime;
    if (result.leadOutLength.getTimeInFrames() < 0 || result.dataLeadInLength.getTimeInFrames() < 0)
        fail("The entries of PQ descriptor file " + pq.name + " are not in time order.");
}

// The project's fixed pregap row stands for the first 150 frames of track
// 1's pause: a pause row of track 1 loses those frames (or goes when it has
// no more), and its ISRC becomes the pregap row's.
void joinPregap(const juce::String& pqName, DDPReader::Result& result)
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
                first->fileOffset += CDDuration(150);
            first->length -= CDDuration(150);
        }
        else
        {
            result.items.remove(0);
        }
    }
}

void readSet(const juce::File& folder, const juce::BlowFish& cipher, bool lengthMismatchIsError,
             DDPReader::Result& result)
{
    // A file whose length disagrees with DDPMS: an error, or a warning that
    // the read goes on past.
    auto mismatch = [&](const juce::String& name) {
        const auto text = "File " + name + " has a different length than as specified in the DDPMS file.";
        if (lengthMismatchIsError)
            fail(text);
        result.messages.push_back({ false, text });
    };

    const auto idUPC = readIdentification(folder, cipher);
    auto table = readStreamRecords(folder, cipher, mismatch);
    const auto pqFile = findSetFiles(folder, table, result);
    result.mcn = idUPC;
    const auto session = readPQEntries(pqFile, table, cipher);
    const auto pqUPC = readRows(session, table, folder, result);

    // The PQ entries' MCN/UPC wins over DDPID's; a difference is reported.
    if (pqUPC.isNotEmpty())
    {
        if (idUPC.isNotEmpty() && idUPC != pqUPC)
            result.messages.push_back({ false, "Different MCN/UPC found in DDPID and " + table.pqName
                                                   + ", the value found in the " + table.pqName + " will be used." });
        result.mcn = pqUPC;
    }

    if (table.dataStream)
        readDataSession(session, table, folder, result);
    joinPregap(table.pqName, result);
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
    Result result;
    try
    {
        readSet(folder, cipher, lengthMismatchIsError, result);
        result.ok = true;
    }
    catch (const Failure& f)
    {
        result.messages.push_back({ true, f.text });
        result.ok = false;
    }
    return result;
}
