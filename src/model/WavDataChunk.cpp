/*
 * Finds the sample data of a WAV file by reading its RIFF header directly from a FileInputStream.
 * locate checks the RIFF and WAVE signatures, then walks the chunks in file order. A "fmt " chunk
 * must come before the "data" chunk. The first "data" chunk ends the walk with the offset and size
 * filled in.
 */
#include "WavDataChunk.h"

bool WavDataChunk::locate(const juce::File& file, WavDataChunk& chunk)
{
    juce::FileInputStream in(file);
    if (! in.openedOk())
        return false;
    const juce::int64 size = in.getTotalLength();
    char id[4];
    if (in.read(id, 4) != 4 || memcmp(id, "RIFF", 4) != 0)
        return false;
    // The RIFF size field is skipped; the file's real length bounds the walk instead.
    in.readInt();
    if (in.read(id, 4) != 4 || memcmp(id, "WAVE", 4) != 0)
        return false;

    bool haveFormat = false;
    chunk = {};
    // A bounded walk over the chunks: each is an id, a little-endian size and
    // its bytes, padded to an even length.
    for (int n = 0; n < 64 && in.getPosition() + 8 <= size; ++n)
    {
        if (in.read(id, 4) != 4)
            return false;
        // Read as unsigned, so a size of 2^31 or more does not become negative.
        const juce::int64 length = (juce::uint32) in.readInt();
        const juce::int64 start = in.getPosition();
        if (memcmp(id, "fmt ", 4) == 0)
        {
            if (haveFormat || length < 16)
                return false;
            const int tag = (juce::uint16) in.readShort();
            chunk.channels = (juce::uint16) in.readShort();
            in.readInt();  // sample rate: the decoder's reader checks it
            in.readInt();
            const int blockAlign = (juce::uint16) in.readShort();
            chunk.bitsPerSample = (juce::uint16) in.readShort();
            int format = tag;
            // For the extensible form, the real format code is the first two bytes of the
            // sub-format GUID, which follow the channel mask.
            if (tag == 0xFFFE)
            {
                if (length < 40)
                    return false;
                in.readShort();  // extension size
                const int validBits = (juce::uint16) in.readShort();
                in.readInt();    // channel mask
                format = (juce::uint16) in.readShort();
                if (validBits != chunk.bitsPerSample)
                    return false;
            }
            // The block alignment must equal channels * bits / 8, for example 2 * 16 / 8 = 4 for
            // 16-bit stereo.
            if (format != 1 || chunk.channels < 1 || (chunk.bitsPerSample != 16 && chunk.bitsPerSample != 24)
                || blockAlign != chunk.bytesPerFrame())
                return false;
            haveFormat = true;
        }
        else if (memcmp(id, "data", 4) == 0)
        {
            if (! haveFormat || start + length > size)
                return false;
            chunk.offset = start;
            // A trailing partial frame is dropped: with 4-byte frames, a 1003-byte chunk gives
            // 1000 bytes.
            chunk.bytes = length - length % chunk.bytesPerFrame();
            return true;
        }
        // A chunk of odd length is followed by one pad byte: a chunk of length 7 puts the next id
        // at start + 8.
        if (! in.setPosition(start + length + (length & 1)))
            return false;
    }
    return false;
}
