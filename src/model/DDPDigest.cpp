/*
 * Computes an MD5 digest in pieces. update gathers bytes into 64-byte blocks and hands each full
 * block to transform, which folds it into the four state words. finishAsHex appends the padding
 * and the bit length, then prints the state, so it must come last and only once because it changes
 * the buffered bytes and the state. ofMemory and ofFile each run a fresh digest over one buffer or
 * one whole file.
 */
#include "DDPDigest.h"

namespace
{
// Every call in transform rotates by 4 to 23, so the right shift by 32 - c is never a shift by 32,
// which C++ leaves undefined.
inline uint32_t rotl(uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }
}

// These four words are the fixed starting state that MD5 prescribes; a different start gives a
// different digest.
DDPDigest::DDPDigest()
{
    state[0] = 0x67452301;
    state[1] = 0xefcdab89;
    state[2] = 0x98badcfe;
    state[3] = 0x10325476;
}

// The 64 steps written out, so every index, constant and rotation is known
// to the compiler. G adds its two halves instead of or-ing them (they never
// share a bit), which lets the part that does not wait for b start earlier.
#define DDP_MD5_F(a, b, c, d, x, k, s) a = b + rotl(a + (d ^ (b & (c ^ d))) + x + k, s)
#define DDP_MD5_G(a, b, c, d, x, k, s) a = b + rotl(a + ((~d & c) + (d & b)) + x + k, s)
#define DDP_MD5_H(a, b, c, d, x, k, s) a = b + rotl(a + (b ^ c ^ d) + x + k, s)
#define DDP_MD5_I(a, b, c, d, x, k, s) a = b + rotl(a + (c ^ (b | ~d)) + x + k, s)

// The block is read as sixteen little-endian words byte by byte, so the digest is the same on any
// host byte order. The four words rotate roles from step to step, and at the end they are added
// back into the state.
void DDPDigest::transform(const uint8_t* block)
{
    uint32_t w[16];
    for (int i = 0; i < 16; ++i)
        w[i] = (uint32_t) block[i * 4] | ((uint32_t) block[i * 4 + 1] << 8)
             | ((uint32_t) block[i * 4 + 2] << 16) | ((uint32_t) block[i * 4 + 3] << 24);

    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

    DDP_MD5_F(a, b, c, d, w[0], 0xd76aa478u, 7);
    DDP_MD5_F(d, a, b, c, w[1], 0xe8c7b756u, 12);
    DDP_MD5_F(c, d, a, b, w[2], 0x242070dbu, 17);
    DDP_MD5_F(b, c, d, a, w[3], 0xc1bdceeeu, 22);
    DDP_MD5_F(a, b, c, d, w[4], 0xf57c0fafu, 7);
    DDP_MD5_F(d, a, b, c, w[5], 0x4787c62au, 12);
    DDP_MD5_F(c, d, a, b, w[6], 0xa8304613u, 17);
    DDP_MD5_F(b, c, d, a, w[7], 0xfd469501u, 22);
    DDP_MD5_F(a, b, c, d, w[8], 0x698098d8u, 7);
    DDP_MD5_F(d, a, b, c, w[9], 0x8b44f7afu, 12);
    DDP_MD5_F(c, d, a, b, w[10], 0xffff5bb1u, 17);
    DDP_MD5_F(b, c, d, a, w[11], 0x895cd7beu, 22);
    DDP_MD5_F(a, b, c, d, w[12], 0x6b901122u, 7);
    DDP_MD5_F(d, a, b, c, w[13], 0xfd987193u, 12);
    DDP_MD5_F(c, d, a, b, w[14], 0xa679438eu, 17);
    DDP_MD5_F(b, c, d, a, w[15], 0x49b40821u, 22);
    DDP_MD5_G(a, b, c, d, w[1], 0xf61e2562u, 5);
    DDP_MD5_G(d, a, b, c, w[6], 0xc040b340u, 9);
    DDP_MD5_G(c, d, a, b, w[11], 0x265e5a51u, 14);
    DDP_MD5_G(b, c, d, a, w[0], 0xe9b6c7aau, 20);
    DDP_MD5_G(a, b, c, d, w[5], 0xd62f105du, 5);
    DDP_MD5_G(d, a, b, c, w[10], 0x02441453u, 9);
    DDP_MD5_G(c, d, a, b, w[15], 0xd8a1e681u, 14);
    DDP_MD5_G(b, c, d, a, w[4], 0xe7d3fbc8u, 20);
    DDP_MD5_G(a, b, c, d, w[9], 0x21e1cde6u, 5);
    DDP_MD5_G(d, a, b, c, w[14], 0xc33707d6u, 9);
    DDP_MD5_G(c, d, a, b, w[3], 0xf4d50d87u, 14);
    DDP_MD5_G(b, c, d, a, w[8], 0x455a14edu, 20);
    DDP_MD5_G(a, b, c, d, w[13], 0xa9e3e905u, 5);
    DDP_MD5_G(d, a, b, c, w[2], 0xfcefa3f8u, 9);
    DDP_MD5_G(c, d, a, b, w[7], 0x676f02d9u, 14);
    DDP_MD5_G(b, c, d, a, w[12], 0x8d2a4c8au, 20);
    DDP_MD5_H(a, b, c, d, w[5], 0xfffa3942u, 4);
    DDP_MD5_H(d, a, b, c, w[8], 0x8771f681u, 11);
    DDP_MD5_H(c, d, a, b, w[11], 0x6d9d6122u, 16);
    DDP_MD5_H(b, c, d, a, w[14], 0xfde5380cu, 23);
    DDP_MD5_H(a, b, c, d, w[1], 0xa4beea44u, 4);
    DDP_MD5_H(d, a, b, c, w[4], 0x4bdecfa9u, 11);
    DDP_MD5_H(c, d, a, b, w[7], 0xf6bb4b60u, 16);
    DDP_MD5_H(b, c, d, a, w[10], 0xbebfbc70u, 23);
    DDP_MD5_H(a, b, c, d, w[13], 0x289b7ec6u, 4);
    DDP_MD5_H(d, a, b, c, w[0], 0xeaa127fau, 11);
    DDP_MD5_H(c, d, a, b, w[3], 0xd4ef3085u, 16);
    DDP_MD5_H(b, c, d, a, w[6], 0x04881d05u, 23);
    DDP_MD5_H(a, b, c, d, w[9], 0xd9d4d039u, 4);
    DDP_MD5_H(d, a, b, c, w[12], 0xe6db99e5u, 11);
    DDP_MD5_H(c, d, a, b, w[15], 0x1fa27cf8u, 16);
    DDP_MD5_H(b, c, d, a, w[2], 0xc4ac5665u, 23);
    DDP_MD5_I(a, b, c, d, w[0], 0xf4292244u, 6);
    DDP_MD5_I(d, a, b, c, w[7], 0x432aff97u, 10);
    DDP_MD5_I(c, d, a, b, w[14], 0xab9423a7u, 15);
    DDP_MD5_I(b, c, d, a, w[5], 0xfc93a039u, 21);
    DDP_MD5_I(a, b, c, d, w[12], 0x655b59c3u, 6);
    DDP_MD5_I(d, a, b, c, w[3], 0x8f0ccc92u, 10);
    DDP_MD5_I(c, d, a, b, w[10], 0xffeff47du, 15);
    DDP_MD5_I(b, c, d, a, w[1], 0x85845dd1u, 21);
    DDP_MD5_I(a, b, c, d, w[8], 0x6fa87e4fu, 6);
    DDP_MD5_I(d, a, b, c, w[15], 0xfe2ce6e0u, 10);
    DDP_MD5_I(c, d, a, b, w[6], 0xa3014314u, 15);
    DDP_MD5_I(b, c, d, a, w[13], 0x4e0811a1u, 21);
    DDP_MD5_I(a, b, c, d, w[4], 0xf7537e82u, 6);
    DDP_MD5_I(d, a, b, c, w[11], 0xbd3af235u, 10);
    DDP_MD5_I(c, d, a, b, w[2], 0x2ad7d2bbu, 15);
    DDP_MD5_I(b, c, d, a, w[9], 0xeb86d391u, 21);

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

#undef DDP_MD5_F
#undef DDP_MD5_G
#undef DDP_MD5_H
#undef DDP_MD5_I

// Bytes first top up a partly filled block; if that block is still short, nothing more happens.
// Full blocks are then hashed straight from the caller's memory without copying, and fewer than 64
// bytes stay behind. Example: 60 bytes pending, 10 new: 4 complete the block, and the other 6 are
// kept.
void DDPDigest::update(const void* data, size_t size)
{
    auto* p = static_cast<const uint8_t*>(data);
    totalBytes += size;
    if (pendingSize > 0)
    {
        const size_t take = std::min(size, 64 - pendingSize);
        memcpy(pending + pendingSize, p, take);
        pendingSize += take;
        p += take;
        size -= take;
        if (pendingSize < 64)
            return;
        transform(pending);
        pendingSize = 0;
    }
    while (size >= 64)
    {
        transform(p);
        p += 64;
        size -= 64;
    }
    memcpy(pending, p, size);
    pendingSize = size;
}

juce::String DDPDigest::finishAsHex()
{
    // The length is taken before the padding goes through update, because update adds the padding
    // bytes to totalBytes as well.
    const uint64_t bits = totalBytes * 8;
    uint8_t tail[72] = { 0x80 };
    // The padding brings the pending count to 56 so that the 8 length bytes end a block. With 10
    // pending it is 46 bytes (0x80 and 45 zeros). With 60 pending it is 60 bytes, reaching 120.
    // The largest case is 64 bytes, at 56 pending, which fits in the 72-byte tail.
    const size_t padding = (pendingSize < 56 ? 56 : 120) - pendingSize;
    uint8_t length[8];
    for (int i = 0; i < 8; ++i)
        length[i] = (uint8_t) (bits >> (8 * i));
    update(tail, padding);
    update(length, 8);
    jassert(pendingSize == 0);

    static const char* hex = "0123456789abcdef";
    char text[33];
    for (int i = 0; i < 16; ++i)
    {
        // Each state word is printed low byte first, as MD5's output order requires.
        const auto byte = (uint8_t) (state[i / 4] >> (8 * (i % 4)));
        text[i * 2] = hex[byte >> 4];
        text[i * 2 + 1] = hex[byte & 15];
    }
    text[32] = 0;
    return juce::String(text);
}

juce::String DDPDigest::ofMemory(const void* data, size_t size)
{
    DDPDigest d;
    d.update(data, size);
    return d.finishAsHex();
}

juce::String DDPDigest::ofFile(const juce::File& file)
{
    // Reads in 1 MiB blocks. A file that won't open, a negative read, or a stream left in a failed
    // state gives empty text, never the digest of only part of the file.
    juce::FileInputStream in(file);
    if (! in.openedOk())
        return {};
    DDPDigest d;
    juce::HeapBlock<uint8_t> buffer(1 << 20);
    for (;;)
    {
        const int got = in.read(buffer.get(), 1 << 20);
        if (got < 0)
            return {};
        if (got == 0)
            break;
        d.update(buffer.get(), (size_t) got);
    }
    if (in.getStatus().failed())
        return {};
    return d.finishAsHex();
}
