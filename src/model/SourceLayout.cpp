#include "SourceLayout.h"

#include <cstring>

namespace
{
using Problem = SourceLayout::Problem;

// A plain header in memory, then the file's bytes from `dataStart` to its end.
class HeaderedStream : public juce::InputStream
{
public:
    HeaderedStream(juce::MemoryBlock headerBytes, std::unique_ptr<juce::InputStream> file, juce::int64 dataStart)
        : header(std::move(headerBytes)), source(std::move(file)), start(dataStart)
    {
        tail = juce::jmax((juce::int64) 0, source->getTotalLength() - start);
    }

    juce::int64 getTotalLength() override { return (juce::int64) header.getSize() + tail; }
    bool isExhausted() override { return position >= getTotalLength(); }
    juce::int64 getPosition() override { return position; }

    bool setPosition(juce::int64 newPosition) override
    {
        position = juce::jlimit((juce::int64) 0, getTotalLength(), newPosition);
        return true;
    }

    int read(void* destBuffer, int maxBytesToRead) override
    {
        if (maxBytesToRead <= 0)
            return 0;
        auto* out = static_cast<char*>(destBuffer);
        int done = 0;
        const auto headerSize = (juce::int64) header.getSize();
        if (position < headerSize)
        {
            const int n = (int) juce::jmin((juce::int64) maxBytesToRead, headerSize - position);
            std::memcpy(out, static_cast<const char*>(header.getData()) + position, (size_t) n);
            position += n;
            done += n;
        }
        if (done < maxBytesToRead && position < getTotalLength())
        {
            if (! source->setPosition(start + position - headerSize))
                return done;
            const int n = source->read(out + done, maxBytesToRead - done);
            if (n > 0)
            {
                position += n;
                done += n;
            }
        }
        return done;
    }

private:
    juce::MemoryBlock header;
    std::unique_ptr<juce::InputStream> source;
    juce::int64 start = 0, tail = 0, position = 0;
};

bool readAt(juce::InputStream& in, juce::int64 at, void* dest, int bytes)
{
    return in.setPosition(at) && in.read(dest, bytes) == bytes;
}

uint32_t le32(const uint8_t* p) { return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24); }
uint16_t le16(const uint8_t* p) { return (uint16_t) (p[0] | (p[1] << 8)); }
uint64_t le64(const uint8_t* p) { return (uint64_t) le32(p) | ((uint64_t) le32(p + 4) << 32); }
uint32_t be32(const uint8_t* p) { return ((uint32_t) p[0] << 24) | ((uint32_t) p[1] << 16) | ((uint32_t) p[2] << 8) | (uint32_t) p[3]; }
uint16_t be16(const uint8_t* p) { return (uint16_t) ((p[0] << 8) | p[1]); }

void putLE16(juce::MemoryOutputStream& out, uint32_t v) { out.writeShort((short) (v & 0xFFFF)); }
void putLE32(juce::MemoryOutputStream& out, uint32_t v) { out.writeInt((int) v); }
void putLE64(juce::MemoryOutputStream& out, uint64_t v) { out.writeInt64((juce::int64) v); }
void putBE32(juce::MemoryOutputStream& out, uint32_t v) { out.writeIntBigEndian((int) v); }
void putID(juce::MemoryOutputStream& out, const char* id) { out.write(id, 4); }

bool isID(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

// More channels than any source we take; the framework's block reads cannot
// handle frames much wider than this.
constexpr int maxChannels = 64;

// The sub-format GUIDs of WAVE_FORMAT_EXTENSIBLE that we read, after the
// first two bytes (the plain format tag).
const uint8_t guidTail[14] = { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 };

// Where the chunks of a WAV file lie: after the RIFF or RF64 header (and
// RF64's ds64 chunk), up to the end the RIFF header gives when it lies
// inside the file.
struct WavFrame
{
    bool rf64 = false;
    juce::int64 firstChunk = 12, limit = 0;
    uint64_t rf64DataSize = 0;
};

bool readWavFrame(juce::InputStream& file, juce::int64 size, WavFrame& frame)
{
    uint8_t head[12];
    if (size < 12 || ! readAt(file, 0, head, 12) || ! isID(head + 8, "WAVE"))
        return false;
    frame.rf64 = isID(head, "RF64");
    if (! frame.rf64 && ! isID(head, "RIFF"))
        return false;
    frame.limit = size;
    if (frame.rf64)
    {
        uint8_t ds64[8 + 28];
        if (! readAt(file, 12, ds64, sizeof(ds64)) || ! isID(ds64, "ds64") || le32(ds64 + 4) < 28)
            return false;
        frame.rf64DataSize = le64(ds64 + 16);
        const juce::int64 length = le32(ds64 + 4);
        frame.firstChunk = 20 + length + (length & 1);
    }
    else
    {
        const juce::int64 riffEnd = 8 + (juce::int64) le32(head + 4);
        if (riffEnd >= 12 && riffEnd < size)
            frame.limit = riffEnd;
    }
    return true;
}

// The first fmt chunk (its first 40 bytes) and the data chunk of a WAV file.
struct WavChunks
{
    uint8_t fmt[40] = {};
    juce::int64 fmtSize = 0, dataStart = -1, dataLength = 0;
};

// False for a fmt chunk that is too short or cannot be read.
bool findWavChunks(juce::InputStream& file, juce::int64 size, const WavFrame& frame, WavChunks& found)
{
    juce::int64 pos = frame.firstChunk;
    for (int chunks = 0; pos + 8 <= frame.limit && chunks < SourceLayout::maxChunks; ++chunks)
    {
        uint8_t chunk[8];
        if (! readAt(file, pos, chunk, 8))
            break;
        const juce::int64 body = pos + 8;
        juce::int64 length = le32(chunk + 4);
        if (isID(chunk, "fmt ") && found.fmtSize == 0)
        {
            if (length < 16 || body + length > size)
                return false;
            found.fmtSize = juce::jmin(length, (juce::int64) sizeof(found.fmt));
            if (! readAt(file, body, found.fmt, (int) found.fmtSize))
                return false;
        }
        else if (isID(chunk, "data"))
        {
            if (frame.rf64 && length == 0xFFFFFFFF)
                length = frame.rf64DataSize > (uint64_t) size ? size + 1 : (juce::int64) frame.rf64DataSize;
            found.dataStart = body;
            found.dataLength = length;
            if (found.fmtSize > 0 || body + length > size)
                break;
        }
        const juce::int64 next = body + length + (length & 1);
        if (next > frame.limit)
            break;
        pos = next;
    }
    return true;
}

// The plain format tag of a fmt chunk we read (1 integer PCM, 3 floating
// point; an extensible format's sub-format), or 0 for any other format.
uint16_t readableWavTag(const WavChunks& c)
{
    uint16_t tag = le16(c.fmt);
    const uint16_t channels = le16(c.fmt + 2);
    const uint32_t rate = le32(c.fmt + 4);
    const uint16_t bits = le16(c.fmt + 14);
    if (tag == 0xFFFE)
    {
        // Extensible: the sub-format says PCM or float; the speaker mask is
        // not ours to interpret.
        if (c.fmtSize < 40 || std::memcmp(c.fmt + 26, guidTail, sizeof(guidTail)) != 0)
            return 0;
        tag = le16(c.fmt + 24);
    }
    const bool pcm = tag == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool floats = tag == 3 && (bits == 32 || bits == 64);
    if ((! pcm && ! floats) || channels < 1 || channels > maxChannels || rate < 1 || rate > 0x7FFFFFFF)
        return 0;
    return tag;
}

// A plain header for the samples: RIFF, or RF64 when they are too many for it.
juce::MemoryBlock plainWavHeader(uint16_t tag, const uint8_t* fmt, juce::int64 dataLength)
{
    juce::MemoryOutputStream header;
    const bool large = dataLength > 0xFFFFFFFFLL - 36;
    putID(header, large ? "RF64" : "RIFF");
    putLE32(header, large ? 0xFFFFFFFFu : (uint32_t) (36 + dataLength));
    putID(header, "WAVE");
    if (large)
    {
        putID(header, "ds64");
        putLE32(header, 28);
        putLE64(header, (uint64_t) (4 + 36 + 24 + dataLength));
        putLE64(header, (uint64_t) dataLength);
        putLE64(header, 0);
        putLE32(header, 0);
    }
    putID(header, "fmt ");
    putLE32(header, 16);
    putLE16(header, tag);
    header.write(fmt + 2, 14);  // channels, rate, byte rate, block align, bits
    putID(header, "data");
    putLE32(header, large ? 0xFFFFFFFFu : (uint32_t) dataLength);
    return header.getMemoryBlock();
}

// The first COMM chunk (its first 18 bytes, 22 for AIFC with a compression
// type) and the sound data of an AIFF or AIFC file.
struct AiffChunks
{
    uint8_t comm[22] = {};
    juce::int64 commSize = 0, dataStart = -1, dataLength = 0, soundEnd = 0;
};

// False for a COMM chunk that is too short or cannot be read, or an SSND
// offset past its chunk.
bool findAiffChunks(juce::InputStream& file, juce::int64 size, juce::int64 limit, bool aifc, AiffChunks& found)
{
    juce::int64 pos = 12;
    for (int chunks = 0; pos + 8 <= limit && chunks < SourceLayout::maxChunks; ++chunks)
    {
        uint8_t chunk[8];
        if (! readAt(file, pos, chunk, 8))
            break;
        const juce::int64 body = pos + 8;
        const juce::int64 length = be32(chunk + 4);
        if (isID(chunk, "COMM") && found.commSize == 0)
        {
            if (length < 18 || body + length > size)
                return false;
            found.commSize = juce::jmin(length, (juce::int64) (aifc ? 22 : 18));
            if (found.commSize < (aifc ? 22 : 18) && aifc)
                found.commSize = 18;  // an AIFC without a compression type is plain PCM
            if (! readAt(file, body, found.comm, (int) found.commSize))
                return false;
        }
        else if (isID(chunk, "SSND"))
        {
            uint8_t offset[4];
            if (length < 8 || ! readAt(file, body, offset, 4))
                break;
            const juce::int64 skip = be32(offset);
            if (skip > length - 8)
                return false;
            found.dataStart = body + 8 + skip;
            found.dataLength = length - 8 - skip;
            found.soundEnd = body + length;
            if (found.commSize > 0 || found.soundEnd > size)
                break;
        }
        const juce::int64 next = body + length + (length & 1);
        if (next > limit)
            break;
        pos = next;
    }
    return true;
}

juce::MemoryBlock plainAiffHeader(bool aifc, const AiffChunks& c)
{
    juce::MemoryOutputStream header;
    putID(header, "FORM");
    putBE32(header, (uint32_t) (4 + 8 + c.commSize + 16 + c.dataLength));
    putID(header, aifc ? "AIFC" : "AIFF");
    putID(header, "COMM");
    putBE32(header, (uint32_t) c.commSize);
    header.write(c.comm, (size_t) c.commSize);
    putID(header, "SSND");
    putBE32(header, (uint32_t) (8 + c.dataLength));
    putBE32(header, 0);
    putBE32(header, 0);
    return header.getMemoryBlock();
}
}

std::unique_ptr<juce::InputStream> SourceLayout::wav(std::unique_ptr<juce::InputStream> file, Problem& problem)
{
    problem = Problem::notReadable;
    if (file == nullptr)
        return nullptr;
    const juce::int64 size = file->getTotalLength();
    WavFrame frame;
    WavChunks found;
    if (! readWavFrame(*file, size, frame) || ! findWavChunks(*file, size, frame, found) || found.fmtSize == 0)
        return nullptr;

    // The format, checked before the framework reads it.
    const auto tag = readableWavTag(found);
    if (tag == 0)
        return nullptr;
    if (found.dataStart < 0)
    {
        problem = Problem::noAudio;
        return nullptr;
    }
    if (found.dataStart + found.dataLength > size)
    {
        problem = Problem::truncated;
        return nullptr;
    }

    problem = Problem::none;
    return std::make_unique<HeaderedStream>(plainWavHeader(tag, found.fmt, found.dataLength), std::move(file),
                                            found.dataStart);
}

std::unique_ptr<juce::InputStream> SourceLayout::aiff(std::unique_ptr<juce::InputStream> file, Problem& problem)
{
    problem = Problem::notReadable;
    if (file == nullptr)
        return nullptr;
    const juce::int64 size = file->getTotalLength();
    uint8_t head[12];
    if (size < 12 || ! readAt(*file, 0, head, 12) || ! isID(head, "FORM"))
        return nullptr;
    const bool aifc = isID(head + 8, "AIFC");
    if (! aifc && ! isID(head + 8, "AIFF"))
        return nullptr;

    const juce::int64 formEnd = 8 + (juce::int64) be32(head + 4);
    const juce::int64 limit = formEnd >= 12 && formEnd < size ? formEnd : size;
    AiffChunks found;
    if (! findAiffChunks(*file, size, limit, aifc, found) || found.commSize == 0)
        return nullptr;
    const uint16_t channels = be16(found.comm);
    const uint16_t bits = be16(found.comm + 6);
    if (channels < 1 || channels > maxChannels || (bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return nullptr;
    if (found.dataStart < 0)
    {
        problem = Problem::noAudio;
        return nullptr;
    }
    if (found.soundEnd > size)
    {
        problem = Problem::truncated;
        return nullptr;
    }

    problem = Problem::none;
    return std::make_unique<HeaderedStream>(plainAiffHeader(aifc, found), std::move(file), found.dataStart);
}
