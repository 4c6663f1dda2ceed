#pragma once

#include <juce_core/juce_core.h>

#include "CDTextCodec.h"

class CDItem;

// The CD-TEXT stream of an opened DDP set and the rule for delivering it.
// The delivered set carries the opened stream byte for byte (every block
// and language) while the project's CD-TEXT is what it took from the set:
// the same texts, genre, disc identification and language, and, when the
// stream holds UPC/ISRC packs, the same MCN and ISRCs. Any edit that changes
// them makes the program write its own CD-TEXT instead; undoing the edits
// back to the opened texts brings the opened stream back.
class OpenedCDText
{
public:
    // After the set went into the project: the stream's bytes (empty when
    // the set has none) and what the project took from them.
    void open(const juce::MemoryBlock& stream, const CDItem& project);
    void forget();

    bool isEmpty() const { return stream.isEmpty(); }
    const juce::MemoryBlock& getStream() const { return stream; }

    // Whether the project's CD-TEXT is still the one it took from the set.
    bool matches(const CDItem& project) const;

    // The stream the writer passes through for this project: the opened one
    // while it matches, else none.
    juce::MemoryBlock streamFor(const CDItem& project) const;

    // Before an upload: the box's text naming the blocks of the opened stream
    // that the program's own CD-TEXT drops; empty when nothing is dropped.
    juce::String dropMessage(const CDItem& project) const;

    // "block 0 (English, ISO 8859-1)" for each block of a stream.
    static juce::StringArray describeBlocks(const juce::MemoryBlock& stream);

private:
    static CDTextCodec::Items itemsOf(const CDItem& project, bool withCodes);

    juce::MemoryBlock stream;
    bool withCodes = false;
    CDTextCodec::Items items;
    int language = 0;
};
