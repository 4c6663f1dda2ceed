#include "DDPDigest.h"

namespace
{
inline uint32_t rotl(uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }

constexpr uint32_t K[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391
};
}

DDPDigest::DDPDigest()
{
    state[0] = 0x67452301;
    state[1] = 0xefcdab89;
    state[2] = 0x98badcfe;
    state[3] = 0x10325476;
}

#define DDP_MD5_STEP(f, a, b, c, d, i, g, s) \
    a = b + rotl(a + (f) + K[i] + w[g], s);

void DDPDigest::transform(const uint8_t* block)
{
    uint32_t w[16];
    for (int i = 0; i < 16; ++i)
        w[i] = (uint32_t) block[i * 4] | ((uint32_t) block[i * 4 + 1] << 8)
             | ((uint32_t) block[i * 4 + 2] << 16) | ((uint32_t) block[i * 4 + 3] << 24);

    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

    for (int i = 0; i < 16; i += 4)
    {
        DDP_MD5_STEP((d ^ (b & (c ^ d))), a, b, c, d, i, i, 7)
        DDP_MD5_STEP((c ^ (a & (b ^ c))), d, a, b, c, i + 1, i + 1, 12)
        DDP_MD5_STEP((b ^ (d & (a ^ b))), c, d, a, b, i + 2, i + 2, 17)
        DDP_MD5_STEP((a ^ (c & (d ^ a))), b, c, d, a, i + 3, i + 3, 22)
    }
    for (int i = 16; i < 32; i += 4)
    {
        DDP_MD5_STEP((c ^ (d & (b ^ c))), a, b, c, d, i, (5 * i + 1) % 16, 5)
        DDP_MD5_STEP((b ^ (c & (a ^ b))), d, a, b, c, i + 1, (5 * (i + 1) + 1) % 16, 9)
        DDP_MD5_STEP((a ^ (b & (d ^ a))), c, d, a, b, i + 2, (5 * (i + 2) + 1) % 16, 14)
        DDP_MD5_STEP((d ^ (a & (c ^ d))), b, c, d, a, i + 3, (5 * (i + 3) + 1) % 16, 20)
    }
    for (int i = 32; i < 48; i += 4)
    {
        DDP_MD5_STEP((b ^ c ^ d), a, b, c, d, i, (3 * i + 5) % 16, 4)
        DDP_MD5_STEP((a ^ b ^ c), d, a, b, c, i + 1, (3 * (i + 1) + 5) % 16, 11)
        DDP_MD5_STEP((d ^ a ^ b), c, d, a, b, i + 2, (3 * (i + 2) + 5) % 16, 16)
        DDP_MD5_STEP((c ^ d ^ a), b, c, d, a, i + 3, (3 * (i + 3) + 5) % 16, 23)
    }
    for (int i = 48; i < 64; i += 4)
    {
        DDP_MD5_STEP((c ^ (b | ~d)), a, b, c, d, i, (7 * i) % 16, 6)
        DDP_MD5_STEP((b ^ (a | ~c)), d, a, b, c, i + 1, (7 * (i + 1)) % 16, 10)
        DDP_MD5_STEP((a ^ (d | ~b)), c, d, a, b, i + 2, (7 * (i + 2)) % 16, 15)
        DDP_MD5_STEP((d ^ (c | ~a)), b, c, d, a, i + 3, (7 * (i + 3)) % 16, 21)
    }

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

#undef DDP_MD5_STEP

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
    const uint64_t bits = totalBytes * 8;
    uint8_t tail[72] = { 0x80 };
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
