#pragma once

#include <cstdint>
#include <vector>

#include "model/CDTextCodec.h"

namespace disckit
{
// Decodes the CD-TEXT packs of a lead-in (18 bytes each, no header) into
// blocks of texts per pack type and track, through the project's CD-TEXT
// codec. The packs come from the disc, so nothing in them is trusted.
class CDTextPackReader
{
public:
    static constexpr int maxChars = CDTextCodec::maxLeadInChars;
    using Block = CDTextCodec::LeadInBlock;

    static std::vector<Block> decode(const uint8_t* packs, size_t bytes);

    // The block a reader of ISO 8859-1 texts uses: the first in ISO 8859-1
    // or ASCII, else the first one. Null when there is none.
    static const Block* choose(const std::vector<Block>& blocks);
};
}
