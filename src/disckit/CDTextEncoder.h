#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace disckit
{
class CDText;

// Builds the CD-TEXT packs of one block (one language) from the items of a
// CD-TEXT object, exactly as they go into the lead-in: 18-byte packs with
// their CRCs, no header and no closing byte. Both recorders get these bytes;
// the project's CD-TEXT codec (CDTextCodec::leadInPacks) makes them. An
// object given packs (ICDText::SetPacks) gives those, every block of them.
class CDTextEncoder
{
public:
    // False (with a reason) when an item cannot be encoded: a code page other
    // than ISO 8859-1 (1) or ASCII (0), a genre that is not a decimal code,
    // text for a track after `lastTrack`, or more packs than one block holds.
    static bool build(const CDText& text, int lastTrack, std::vector<uint8_t>& packs,
                      std::string& reason);
};
} // namespace disckit
