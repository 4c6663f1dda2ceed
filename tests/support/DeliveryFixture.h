#pragma once

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>

// Working folders of a finished master for the upload tests: the control
// files enciphered with the run cipher, the rest as written, and the MD5 list
// over the plain text.
class DeliveryFixture
{
public:
    // DDPID (128 bytes), DDPMS (203), PQDESCR (197), IMAGE.DAT (imageBytes),
    // CDTEXT.BIN, MD5-Checksum.md5 and Filetype.txt in a fresh folder.
    static juce::File makeWorkingFolder(const juce::String& name, const juce::BlowFish& cipher, int imageBytes);

    static void writeRandomFile(const juce::File& file, int bytes, int seed);

    // What the server should hold of a working file: control files deciphered.
    static juce::MemoryBlock expectedContent(const juce::File& file, const juce::BlowFish& cipher);

    // Every file of working lies in remote with the expected bytes.
    static ::testing::AssertionResult serverHoldsFolder(const juce::File& working, const juce::File& remote,
                                                        const juce::BlowFish& cipher);
    // The remote file, when present, is a prefix of what it should hold.
    static ::testing::AssertionResult serverHoldsPrefix(const juce::File& working, const juce::File& remote,
                                                        const juce::BlowFish& cipher);
};
