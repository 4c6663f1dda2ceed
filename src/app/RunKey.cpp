/*
 * Makes the eight-character run key from a random integer, and a Blowfish cipher from such a key.
 */
#include "RunKey.h"

#include <fstream>

juce::String RunKey::fromInteger(int value)
{
    const juce::String text(value);
    juce::MemoryBlock block;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const uint32_t c = (uint32_t) *p;
        // Each character becomes four bytes, lowest first: for 42 the block holds
        // '4',0,0,0,'2',0,0,0 before MD5.
        const uint8_t bytes[4] = { (uint8_t) (c & 0xff), (uint8_t) ((c >> 8) & 0xff),
                                   (uint8_t) ((c >> 16) & 0xff), (uint8_t) ((c >> 24) & 0xff) };
        block.append(bytes, 4);
    }
    return juce::MD5(block).toHexString().substring(0, 8);
}

int RunKey::secureRandomSeed()
{
    int64_t seed = 0;
    std::ifstream urandom("/dev/urandom", std::ios::binary);
    if (! urandom.read(reinterpret_cast<char*>(&seed), sizeof(seed)))
        seed = juce::Random::getSystemRandom().nextInt64() ^ juce::Time::getHighResolutionTicks();
    juce::Random random(seed);
    return random.nextInt();
}

juce::String RunKey::make()
{
    return fromInteger(secureRandomSeed());
}

std::unique_ptr<juce::BlowFish> RunKey::makeCipher(const juce::String& keyText)
{
    const auto utf8 = keyText.toUTF8();
    return std::make_unique<juce::BlowFish>(utf8.getAddress(), 8);
}
