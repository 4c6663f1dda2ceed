#pragma once

#include <vector>

#include <juce_core/juce_core.h>

#include "CDDuration.h"
#include "DDPReader.h"

// What a person is told after opening a DDP image set made elsewhere:
// tracks, playing length, MCN and the CD-TEXT blocks (language, character
// code) of its CD-TEXT stream.
class DDPSetSummary
{
public:
    struct TextBlock
    {
        int number = 0;           // 0..7
        int languageCode = 0;     // EBU code
        juce::String language;    // "English", or "code 0x.." for one without a name
        int characterCode = 0;    // 0x00 ISO 8859-1, 0x01 ASCII, 0x80 MS-JIS, ...
        juce::String characterSet;
    };

    juce::String level;
    int tracks = 0;
    CDDuration length;           // track 1 index 1 to the audio lead-out
    CDDuration leadOut;          // disc time of the audio lead-out
    juce::String mcn;
    std::vector<TextBlock> textBlocks;

    static DDPSetSummary of(const DDPReader::Result& read, const juce::MemoryBlock& cdText);

    // The blocks of a CD-TEXT stream (empty when none can be read).
    static std::vector<TextBlock> readTextBlocks(const juce::MemoryBlock& cdText);

    // "12 tracks, 52:13:40", then "MCN ...", then one line per CD-TEXT block.
    juce::String describe() const;
};
