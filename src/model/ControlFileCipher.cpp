/*
 * Enciphers and deciphers control-file bytes in place with juce::BlowFish. Each whole 8-byte block
 * is read as two little-endian words, and the results are stored back in the same byte order,
 * whatever the host's endianness. readPlain loads a whole file and deciphers it, and
 * isControlFileName picks the names that get this treatment.
 */
#include "ControlFileCipher.h"

namespace
{
void storeLittleEndian(uint32_t v, uint8_t* p)
{
    p[0] = (uint8_t) v;
    p[1] = (uint8_t) (v >> 8);
    p[2] = (uint8_t) (v >> 16);
    p[3] = (uint8_t) (v >> 24);
}

template <typename Op>
void walk(void* data, size_t size, Op op)
{
    auto* bytes = static_cast<uint8_t*>(data);
    // Stops before a short tail, so 20 bytes give blocks at 0 and 8 and leave bytes 16 to 19
    // plain. The test cannot underflow when size is below 8.
    for (size_t i = 0; i + 8 <= size; i += 8)
    {
        uint32_t left = juce::ByteOrder::littleEndianInt(bytes + i);
        uint32_t right = juce::ByteOrder::littleEndianInt(bytes + i + 4);
        op(left, right);
        storeLittleEndian(left, bytes + i);
        storeLittleEndian(right, bytes + i + 4);
    }
}
}

void ControlFileCipher::encipher(const juce::BlowFish& cipher, void* data, size_t size)
{
    walk(data, size, [&](uint32_t& l, uint32_t& r) { cipher.encrypt(l, r); });
}

void ControlFileCipher::decipher(const juce::BlowFish& cipher, void* data, size_t size)
{
    walk(data, size, [&](uint32_t& l, uint32_t& r) { cipher.decrypt(l, r); });
}

bool ControlFileCipher::readPlain(const juce::BlowFish& cipher, const juce::File& file, juce::MemoryBlock& plain)
{
    plain.reset();
    if (! file.existsAsFile() || ! file.loadFileAsData(plain))
        return false;
    decipher(cipher, plain.getData(), plain.getSize());
    return true;
}

bool ControlFileCipher::isControlFileName(const juce::String& name)
{
    const auto lower = name.toLowerCase();
    return lower == "ddpid" || lower == "ddpms" || lower == "pqdescr";
}
