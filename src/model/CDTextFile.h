#pragma once

#include <cstdint>
#include <vector>

#include <juce_core/juce_core.h>

#include "CDTextCodec.h"

class CDItem;
class Prompter;

// The CD-TEXT binary file: one block of 18-byte packs in ISO 8859-1 (the
// disc's and the tracks' strings, disc identification, genre, three
// size-information packs) followed by one closing zero byte. The packs are
// made and read by the CD-TEXT codec (CDTextCodec); this class adds the file.
class CDTextFile
{
public:
    static constexpr int packSize = CDTextCodec::packSize;
    static constexpr int maxPacks = CDTextCodec::maxPacks;

    // The packs the project's CD-TEXT needs, without the closing zero byte.
    // Empty when the project has no rows. Sequence numbers wrap past 255, so
    // a result of more than maxPacks packs must not be written.
    static std::vector<uint8_t> buildPacks(const CDItem& cd);

    // How many packs buildPacks makes (0 for a project without rows).
    static int countPacks(const CDItem& cd);

    // Writes the file. False, with a message in `error`, when the project has
    // no rows, needs more packs than a disc holds, or the file cannot be
    // written; an existing file is then left as it was.
    static bool write(const CDItem& cd, const juce::File& file, juce::String& error);

    // Reads the file into the project's strings, disc identification, genre
    // and language. Problems are shown through the Prompter: an "Error!" box
    // (and false) for a file that cannot be used, at most one "Warning!" box
    // for a damaged but readable file (and true).
    static bool read(CDItem& cd, const juce::File& file, Prompter& prompter);

    // The CRC stored in bytes 16-17 of a pack: CRC-16 (0x1021, initial 0)
    // of bytes 0-15, inverted.
    static uint16_t packCRC(const uint8_t* pack);
};
