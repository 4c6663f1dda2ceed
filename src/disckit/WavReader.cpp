/*
 * Opens a WAV file and walks its RIFF chunks until it finds a "fmt " chunk describing 44.1 kHz
 * 16-bit stereo PCM, followed by a "data" chunk. It then serves reads of that data chunk by
 * offset. Reads use pread, so they share no file position with other users of fd(). open must
 * succeed before read returns data. Any failure in open records its error code and closes the
 * descriptor.
 */
#include "WavReader.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "KitTypes.h"

namespace disckit
{
namespace
{
// Little-endian field decoders, the byte order of every RIFF header number.
uint32_t le32(const unsigned char* p) { return (uint32_t) p[0] | (uint32_t) p[1] << 8 | (uint32_t) p[2] << 16 | (uint32_t) p[3] << 24; }
uint16_t le16(const unsigned char* p) { return (uint16_t) (p[0] | p[1] << 8); }

// Fills all n bytes from offset at and retries after a signal interruption. An early end of file
// (pread returning 0) or any other error gives false.
bool readAll(int fd, uint64_t at, unsigned char* buf, size_t n)
{
    size_t done = 0;
    while (done < n)
    {
        const auto r = ::pread(fd, buf + done, n - done, (off_t) (at + done));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        done += (size_t) r;
    }
    return true;
}
} // namespace

WavReader::~WavReader() { close(); }

void WavReader::close()
{
    if (file >= 0)
        ::close(file);
    file = -1;
}

bool WavReader::fail(int code, int sys)
{
    errorCode = code;
    sysError = sys;
    close();
    return false;
}

bool WavReader::open(const std::string& path)
{
    close();
    errorCode = sysError = 0;
    file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return fail(ErrorSystem, errno);
    struct stat st {};
    if (::fstat(file, &st) != 0)
        return fail(ErrorSystem, errno);
    const uint64_t size = (uint64_t) st.st_size;

    unsigned char head[12];
    if (size < 12 || ! readAll(file, 0, head, 12) || std::memcmp(head, "RIFF", 4) != 0
        || std::memcmp(head + 8, "WAVE", 4) != 0)
        return fail(ErrorInputFormat);

    bool haveFormat = false;
    uint64_t at = 12;
    // Each chunk has an 8-byte header: a four-character id and a 32-bit body length. Chunks other
    // than "fmt " and "data" are skipped.
    while (at + 8 <= size)
    {
        unsigned char chunk[8];
        if (! readAll(file, at, chunk, 8))
            return fail(ErrorInputFormat);
        const uint32_t length = le32(chunk + 4);
        const uint64_t body = at + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            unsigned char fmt[40] = {};
            // Only the first 40 bytes of the format body are read. A shorter body leaves the rest
            // of fmt zero.
            if (length < 16 || ! readAll(file, body, fmt, length < 40 ? length : 40))
                return fail(ErrorInputFormat);
            uint16_t tag = le16(fmt);
            if (tag == 0xFFFE && length >= 26)   // WAVE_FORMAT_EXTENSIBLE: the sub-format's tag
                tag = le16(fmt + 24);
            // Requires format tag 1 (PCM), 2 channels, 44100 samples a second, 16 bits per sample
            // and 4 bytes per sample frame.
            if (tag != 1 || le16(fmt + 2) != 2 || le32(fmt + 4) != 44100 || le16(fmt + 14) != 16
                || le16(fmt + 12) != 4)
                return fail(ErrorInputFormat);
            haveFormat = true;
        }
        else if (std::memcmp(chunk, "data", 4) == 0)
        {
            // A data chunk that comes before any format refuses the file.
            if (! haveFormat)
                return fail(ErrorInputFormat);
            offset = body;
            // A length past the end of the file (a writer that was cut off)
            // counts only what is there.
            bytes = length;
            if (offset + bytes > size)
                bytes = size - offset;
            // Only whole 4-byte stereo frames count: a data length cut off at 1001 bytes gives
            // 1000.
            bytes -= bytes % 4;
            return true;
        }
        // Chunk bodies are padded to an even length, so a 7-byte body moves the walk 8 + 8 bytes
        // on.
        at = body + length + (length & 1);
    }
    return fail(ErrorInputFormat);
}

int64_t WavReader::read(uint64_t position, unsigned char* buffer, uint64_t count)
{
    if (file < 0)
        return -1;
    if (position >= bytes)
        return 0;
    // Keeps reads inside the data chunk. With bytes 1000, position 900 and count 400, only 100 are
    // read.
    if (count > bytes - position)
        count = bytes - position;
    uint64_t done = 0;
    while (done < count)
    {
        const auto r = ::pread(file, buffer + done, count - done, (off_t) (offset + position + done));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
        {
            sysError = errno;
            return -1;
        }
        // A file that shrank since open ends the loop with the count read so far.
        if (r == 0)
            break;
        done += (uint64_t) r;
    }
    return (int64_t) done;
}
} // namespace disckit
