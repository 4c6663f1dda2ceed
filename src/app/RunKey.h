#pragma once

#include <memory>

#include <juce_cryptography/juce_cryptography.h>

// Eight hexadecimal characters made from a random integer: the run's Blowfish
// key and the names of the working folders come from this one recipe.
class RunKey
{
public:
    // The recipe on a given integer: its decimal text as 32-bit little-endian
    // code points, MD5, first eight hex digits.
    static juce::String fromInteger(int value);

    // A new eight-digit text seeded from the operating system's secure random
    // source.
    static juce::String make();

    static std::unique_ptr<juce::BlowFish> makeCipher(const juce::String& keyText);

private:
    static int secureRandomSeed();
};
