#pragma once

#include <memory>

#include <juce_core/juce_core.h>

#include "CDDuration.h"

// One row of the disc: a pause (index 0), a track start (index 1) or an index
// point (2 and up). Rows are shared by counted reference (IndexItemPtr) between
// the project's lists, the undo actions and the editor's snapshot.
class IndexItem
{
public:
    IndexItem() = default;
    IndexItem(const IndexItem&) = default;
    IndexItem& operator=(const IndexItem&) = default;

    int track = 0;
    int index = 0;
    int indexOffset = 0;
    CDDuration length;
    int leftoverSamples = 0;
    CDDuration start;
    CDDuration fileOffset;
    juce::String fileDir;
    juce::String fileName;
    juce::String title, performer, songwriter, composer, arranger, message;
    juce::String isrc;

    juce::File getFile() const { return juce::File(fileDir).getChildFile(fileName); }
    bool hasFile() const { return fileName.isNotEmpty(); }
};

using IndexItemPtr = std::shared_ptr<IndexItem>;
using IndexItemList = juce::Array<IndexItemPtr>;

inline IndexItemPtr makeIndexItem() { return std::make_shared<IndexItem>(); }
inline IndexItemPtr copyIndexItem(const IndexItem& row) { return std::make_shared<IndexItem>(row); }

// Character tests shared by the CD-TEXT rules.
bool isLatin1Char(wchar_t c);
bool isASCIIChar(wchar_t c);
