#include "DDPSetSummary.h"

#include <set>

#include "CDItem.h"
#include "CDTextCodec.h"

namespace
{
juce::String characterSetName(int code)
{
    switch (code)
    {
        case 0x00: return "ISO 8859-1";
        case 0x01: return "ASCII";
        case 0x80: return "MS-JIS";
        case 0x81: return "Korean";
        case 0x82: return "Mandarin Chinese";
        default:   return "character code 0x" + juce::String::toHexString(code).paddedLeft('0', 2);
    }
}
}

std::vector<DDPSetSummary::TextBlock> DDPSetSummary::readTextBlocks(const juce::MemoryBlock& cdText)
{
    std::vector<TextBlock> blocks;
    const size_t whole = cdText.getSize() / CDTextCodec::packSize * CDTextCodec::packSize;
    if (whole == 0)
        return blocks;
    for (auto& b : CDTextCodec::decodeLeadIn(static_cast<const uint8_t*>(cdText.getData()), whole))
    {
        if (! b.hasSizeInfo)
            continue;
        TextBlock t;
        t.number = b.number;
        t.languageCode = b.language;
        t.language = b.language >= 0 && b.language < 128 ? CDItem::getLanguageText(b.language) : juce::String();
        if (t.language.isEmpty())
            t.language = "language code 0x" + juce::String::toHexString(b.language).paddedLeft('0', 2);
        t.characterCode = b.charCode;
        t.characterSet = characterSetName(b.charCode);
        blocks.push_back(t);
    }
    return blocks;
}

DDPSetSummary DDPSetSummary::of(const DDPReader::Result& read, const juce::MemoryBlock& cdText)
{
    DDPSetSummary s;
    s.level = read.level;
    s.mcn = read.mcn;
    s.leadOut = read.audioLeadOut;
    std::set<int> tracks;
    int firstTrackStart = -1;
    for (auto& e : read.audioEntries)
    {
        tracks.insert(e.track);
        if (e.index == 1 && firstTrackStart < 0)
            firstTrackStart = e.time.getTimeInFrames();
    }
    s.tracks = (int) tracks.size();
    s.length = read.audioLeadOut - CDDuration(juce::jmax(0, firstTrackStart));
    s.textBlocks = readTextBlocks(cdText);
    return s;
}

juce::String DDPSetSummary::describe() const
{
    juce::StringArray lines;
    lines.add(juce::String(tracks) + (tracks == 1 ? " track, " : " tracks, ") + length.toString()
              + (level.isNotEmpty() ? " (" + level + ")" : juce::String()));
    lines.add(mcn.isNotEmpty() ? "MCN " + mcn : juce::String("No MCN"));
    if (textBlocks.empty())
        lines.add("No CD-TEXT");
    for (auto& b : textBlocks)
        lines.add("CD-TEXT block " + juce::String(b.number + 1) + ": " + b.language + ", " + b.characterSet);
    return lines.joinIntoString("\n");
}
