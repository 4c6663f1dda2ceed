/*
 * Builds what a person is told about an opened set. It counts the distinct track numbers, measures
 * the playing length from the first index-1 entry to the audio lead-out, and flags ISRCs that are
 * present but malformed. It also decodes the CD-TEXT stream's blocks into language and
 * character-set names. `describe` joins these into lines of text, and `TextBlock::describe` gives
 * each block's wording.
 */
#include "DDPSetSummary.h"

#include <set>

#include "CDItem.h"
#include "CDTextCodec.h"
#include "DDPRecords.h"
#include "TextRules.h"

namespace
{
juce::String hexCode(int code)
{
    // Only the low byte is shown, as two upper-case hex digits: code 300 gives 300 & 0xff = 44,
    // which is "0x2C".
    return "0x" + juce::String::toHexString(code & 0xff).paddedLeft('0', 2).toUpperCase();
}
}

juce::String DDPSetSummary::languageName(int code)
{
    // A code outside 0..127 is never looked up. An empty, "Reserved" or "Not used" name from the
    // table falls to the unknown-language wording.
    const auto name = code >= 0 && code < 128 ? CDItem::getLanguageText(code) : juce::String();
    if (name.isEmpty() || name == "Reserved" || name == "Not used")
        return "unknown language (code " + hexCode(code) + ")";
    return name;
}

juce::String DDPSetSummary::characterSetName(int code)
{
    switch (code)
    {
        case 0x00: return "ISO 8859-1";
        case 0x01: return "ASCII";
        case 0x80: return "MS-JIS";
        case 0x81: return "Korean";
        case 0x82: return "Mandarin Chinese";
        default:   return "character code " + hexCode(code);
    }
}

juce::String DDPSetSummary::TextBlock::describe() const
{
    return "block " + juce::String(number) + " (" + language + ", " + characterSet + ")";
}

std::vector<DDPSetSummary::TextBlock> DDPSetSummary::readTextBlocks(const juce::MemoryBlock& cdText)
{
    std::vector<TextBlock> blocks;
    // The stream is capped at maxFileBytes and rounded down to whole packs, so a partial pack at
    // the end is never decoded.
    const size_t whole = juce::jmin((juce::int64) cdText.getSize(), CDTextCodec::maxFileBytes)
                       / CDTextCodec::packSize * CDTextCodec::packSize;
    // Fewer bytes than one pack gives no blocks, and decodeLeadIn is not called.
    if (whole == 0)
        return blocks;
    for (auto& b : CDTextCodec::decodeLeadIn(static_cast<const uint8_t*>(cdText.getData()), whole))
    {
        // Only a block that carries size information gives a language and character code; any
        // other block is left out of the summary.
        if (! b.hasSizeInfo)
            continue;
        TextBlock t;
        t.number = b.number;
        t.languageCode = b.language;
        t.language = languageName(b.language);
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
    // The set counts distinct track numbers. Entries for track 1 index 0, track 1 index 1 and
    // track 2 index 1 give 2 tracks.
    std::set<int> tracks;
    int firstTrackStart = -1;
    for (auto& e : read.audioEntries)
    {
        tracks.insert(e.track);
        // The first index-1 entry in the reader's order marks the start; -1 means none has been
        // seen yet.
        if (e.index == 1 && firstTrackStart < 0)
            firstTrackStart = e.time.getTimeInFrames();
        // An empty ISRC is not flagged; only a present, malformed one is.
        if (e.isrc.isNotEmpty() && ! DDPRecords::isWellFormedISRC(e.isrc))
            s.oddISRCs.push_back({ e.track, e.isrc });
    }
    s.tracks = (int) tracks.size();
    // With no index-1 entry, jmax turns -1 into 0, so the length equals the lead-out time.
    s.length = read.audioLeadOut - CDDuration(juce::jmax(0, firstTrackStart));
    s.textBlocks = readTextBlocks(cdText);
    return s;
}

juce::StringArray DDPSetSummary::isrcNotes() const
{
    juce::StringArray notes;
    for (const auto& o : oddISRCs)
        notes.add("Track " + juce::String(o.track) + " has the ISRC \"" + TextRules::escapeControlCharacters(o.isrc)
                  + "\", which is not in the form CCXXXYYNNNNN (2 upper-case letters, 3 upper-case letters or "
                    "digits, 7 digits); it is kept as the set gives it.");
    return notes;
}

juce::String DDPSetSummary::describe() const
{
    juce::StringArray lines;
    // The text says "track" only when there is exactly one track. The level is added in
    // parentheses only when the set gives one.
    lines.add(juce::String(tracks) + (tracks == 1 ? " track, " : " tracks, ") + length.toString()
              + (level.isNotEmpty() ? " (" + level + ")" : juce::String()));
    lines.add(mcn.isNotEmpty() ? "MCN " + TextRules::escapeControlCharacters(mcn) : juce::String("No MCN"));
    lines.addArray(isrcNotes());
    // "No CD-TEXT" appears whenever no block had size information, even when the stream had bytes.
    if (textBlocks.empty())
        lines.add("No CD-TEXT");
    for (auto& b : textBlocks)
        lines.add("CD-TEXT " + b.describe());
    return lines.joinIntoString("\n");
}
