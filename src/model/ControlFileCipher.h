#pragma once

#include <juce_cryptography/juce_cryptography.h>

// The DDP control files (DDPID, DDPMS, PQDESCR) lie on disk enciphered with
// the run cipher: whole 8-byte blocks from the start of the file, each read as
// two little-endian 32-bit words (left, right); a trailing part shorter than a
// block stays plain.
class ControlFileCipher
{
public:
    static void encipher(const juce::BlowFish& cipher, void* data, size_t size);
    static void decipher(const juce::BlowFish& cipher, void* data, size_t size);

    // Reads a whole control file and deciphers it. False when it can't be read.
    static bool readPlain(const juce::BlowFish& cipher, const juce::File& file, juce::MemoryBlock& plain);

    // True for the names of the enciphered control files ("DDPID", "DDPMS",
    // "PQDESCR"), compared in lower case.
    static bool isControlFileName(const juce::String& name);
};
