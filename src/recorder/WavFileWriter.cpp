#include "WavFileWriter.h"

#include "model/NewFile.h"

namespace
{
void put32(unsigned char* at, juce::uint32 v)
{
    at[0] = (unsigned char) v;
    at[1] = (unsigned char) (v >> 8);
    at[2] = (unsigned char) (v >> 16);
    at[3] = (unsigned char) (v >> 24);
}

void put16(unsigned char* at, juce::uint16 v)
{
    at[0] = (unsigned char) v;
    at[1] = (unsigned char) (v >> 8);
}

void makeHeader(unsigned char* h, juce::uint64 dataBytes)
{
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, (juce::uint32) (36 + dataBytes));
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);            // PCM
    put16(h + 22, 2);            // stereo
    put32(h + 24, 44100);
    put32(h + 28, 44100 * 4);    // bytes a second
    put16(h + 32, 4);            // bytes a frame
    put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, (juce::uint32) dataBytes);
}
}

WavFileWriter::WavFileWriter(const juce::File& file)
{
    // A new file rather than an emptied one: cutting a file to nothing makes
    // the file system write it out on close, which a cache file need not wait
    // for. Made anew, it is never written through a link left under its name.
    auto stream = std::make_unique<NewFile>(file);
    if (! stream->openedOk())
        return;
    unsigned char header[44];
    makeHeader(header, 0);
    if (! stream->write(header, sizeof header))
        return;
    out = std::move(stream);
}

WavFileWriter::~WavFileWriter()
{
    finish();
}

bool WavFileWriter::write(const void* frames, size_t bytes)
{
    if (out == nullptr || failed)
        return false;
    // A WAV's sizes are 32-bit: no CD comes near that.
    if (dataBytes + bytes > 0xffffffffu - 36 || ! out->write(frames, bytes))
    {
        failed = true;
        return false;
    }
    dataBytes += bytes;
    return true;
}

bool WavFileWriter::finish()
{
    if (out == nullptr)
        return ! failed;
    unsigned char header[44];
    makeHeader(header, dataBytes);
    // Moving back to the end hands the buffered header to the system (and
    // tells when that fails) without waiting for the disk as flush() would.
    bool ok = ! failed && out->setPosition(0) && out->write(header, sizeof header)
              && out->setPosition((juce::int64) (44 + dataBytes));
    ok = out->close() && ok;
    out.reset();
    failed = failed || ! ok;
    return ok;
}
