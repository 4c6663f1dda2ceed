#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace disckit
{
// Decodes the CD-TEXT packs of a lead-in (18 bytes each, no header) into
// blocks of texts per pack type and track. The packs come from the disc,
// so nothing in them is trusted: a text is cut at maxChars characters,
// track numbers stay within 0..99, and packs out of place are skipped.
class CDTextPackReader
{
public:
    static constexpr int maxChars = 160;

    struct Block
    {
        int number = 0;
        int charCode = 0;     // 0x00 ISO 8859-1, 0x01 ASCII, 0x80 MS-JIS, ...
        int language = 0;
        bool doubleByte = false;
        // pack type -> track -> text as Unicode; characters the block's
        // code cannot say are U+FFFD.
        std::map<int, std::map<int, std::u16string>> texts;
        bool hasSizeInfo = false;
    };

    static std::vector<Block> decode(const uint8_t* packs, size_t bytes);

    // The block a reader of ISO 8859-1 texts uses: the first in ISO 8859-1
    // or ASCII, else the first one. Null when there is none.
    static const Block* choose(const std::vector<Block>& blocks);
};
}
