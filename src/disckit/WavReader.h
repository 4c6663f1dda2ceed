#pragma once

#include <cstdint>
#include <string>

namespace disckit
{
// Reads the PCM data of a RIFF WAV file that holds 44.1 kHz 16-bit stereo
// samples (the only input an audio-CD job takes). The bytes come as they
// lie in the file, little-endian, which is CD-DA order.
class WavReader
{
public:
    WavReader() = default;
    ~WavReader();
    WavReader(const WavReader&) = delete;
    WavReader& operator=(const WavReader&) = delete;

    // Opens and checks the file. On failure `error()` is ErrorSystem (with
    // `systemError()`) or ErrorInputFormat.
    bool open(const std::string& path);
    void close();

    uint64_t dataOffset() const { return offset; }
    uint64_t dataBytes() const { return bytes; }
    int fd() const { return file; }

    // Reads `count` bytes from `position` of the data chunk. Past the end of
    // the data the buffer is not filled: the result is the number read, or
    // -1 with `systemError()` set.
    int64_t read(uint64_t position, unsigned char* buffer, uint64_t count);

    int error() const { return errorCode; }
    int systemError() const { return sysError; }

private:
    bool fail(int code, int sys = 0);

    int file = -1;
    uint64_t offset = 0, bytes = 0;
    int errorCode = 0, sysError = 0;
};
} // namespace disckit
