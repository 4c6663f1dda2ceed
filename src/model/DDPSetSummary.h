#pragma once

#include <vector>

#include <juce_core/juce_core.h>

#include "CDDuration.h"
#include "DDPReader.h"

// What a person is told after opening a DDP image set made elsewhere:
// tracks, playing length, MCN, ISRCs not in the form a master needs, and the
// CD-TEXT blocks (language, character code) of its CD-TEXT stream. The one
// place that names CD-TEXT blocks: the summary box, the PQ sheet and the box
// before an upload that drops blocks all say them as TextBlock::describe does.
class DDPSetSummary
{
public:
    struct TextBlock
    {
        int number = 0;           // 0..7, as the stream numbers its blocks
        int languageCode = 0;     // EBU code
        juce::String language;    // languageName(languageCode)
        int characterCode = 0;    // 0x00 ISO 8859-1, 0x01 ASCII, 0x80 MS-JIS, ...
        juce::String characterSet;   // characterSetName(characterCode)

        // "block 0 (English, ISO 8859-1)"
        juce::String describe() const;
    };

    // A track whose ISRC is not CCXXXYYNNNNN; the code as the set gives it.
    struct OddISRC
    {
        int track = 0;
        juce::String isrc;
    };

    juce::String level;
    int tracks = 0;
    CDDuration length;           // track 1 index 1 to the audio lead-out
    CDDuration leadOut;          // disc time of the audio lead-out
    juce::String mcn;
    std::vector<OddISRC> oddISRCs;
    std::vector<TextBlock> textBlocks;

    static DDPSetSummary of(const DDPReader::Result& read, const juce::MemoryBlock& cdText);

    // The blocks of a CD-TEXT stream (empty when none can be read).
    static std::vector<TextBlock> readTextBlocks(const juce::MemoryBlock& cdText);

    // "English"; a code without a language of its own (reserved, not used,
    // 0x80 and above): "unknown language (code 0x2C)".
    static juce::String languageName(int code);
    // "ISO 8859-1", "ASCII", "MS-JIS", "Korean", "Mandarin Chinese", else
    // "character code 0x83".
    static juce::String characterSetName(int code);

    // "Track 3 has the ISRC "..." ..." for each odd ISRC (control characters escaped).
    juce::StringArray isrcNotes() const;

    // "12 tracks, 52:13:40", then "MCN ...", the odd ISRCs, then one line per
    // CD-TEXT block.
    juce::String describe() const;
};
