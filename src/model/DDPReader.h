#pragma once

#include <vector>

#include <juce_cryptography/juce_cryptography.h>

#include "IndexItem.h"

// Reads a DDP 1.00, 1.01 or 2.00 image set whose control files are
// enciphered with the run cipher, into rows that refer to the set's own image
// files. Knows nothing of windows: the messages it would show come back in
// order, at most one error and always last.
class DDPReader
{
public:
    struct Message
    {
        bool isError = false;
        juce::String text;
    };

    struct Result
    {
        bool ok = false;
        std::vector<Message> messages;

        IndexItemList items;        // audio rows in disc order (the fixed pregap row not included)
        IndexItemList dataItems;    // data-session rows
        juce::String mcn;
        juce::String pregapISRC;
        bool hasDataSession = false;
        CDDuration leadOutLength;   // data session only: audio lead-out to data lead-in
        CDDuration dataLeadInLength;
        juce::File cdTextFile;      // when DDPMS names one

        juce::String errorText() const;
    };

    // Every readable set was enciphered by this run, so a stream whose file
    // does not have the length DDPMS gives is an error by default.
    static Result read(const juce::File& folder, const juce::BlowFish& cipher, bool lengthMismatchIsError = true);

    // Upper bounds that keep every table of the reader small.
    static constexpr int maxImageStreams = 100;
    static constexpr juce::int64 maxControlFileSize = 4 * 1024 * 1024;
};
