#include "CDTextPackReader.h"

#include <algorithm>

namespace disckit
{
namespace
{
bool isTextType(int type) { return (type >= 0x80 && type <= 0x86) || type == 0x8D || type == 0x8E; }

char16_t toUnicode(uint8_t byte, int charCode)
{
    if (charCode == 0x00)
        return byte;
    if (charCode == 0x01)
        return byte < 0x80 ? byte : 0xFFFD;
    return byte < 0x80 ? byte : 0xFFFD;
}
}

std::vector<CDTextPackReader::Block> CDTextPackReader::decode(const uint8_t* packs, size_t bytes)
{
    const size_t count = std::min(bytes / 18, (size_t) 8 * 256);

    // Payloads per block and pack type, in the order of the packs, with the
    // track of the first pack; and the three size-information packs.
    struct Run
    {
        int firstTrack = -1;
        bool doubleByte = false;
        std::vector<uint8_t> bytes;
    };
    std::map<int, std::map<int, Run>> runs;
    std::map<int, std::vector<uint8_t>> sizeInfo;

    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t* p = packs + i * 18;
        const int type = p[0];
        const int track = p[1] & 0x7f;
        const int block = (p[3] >> 4) & 0x07;
        if (type == 0x8F)
        {
            if (track <= 2)
            {
                auto& info = sizeInfo[block];
                info.resize(36, 0);
                std::copy(p + 4, p + 16, info.begin() + track * 12);
            }
            continue;
        }
        if (! isTextType(type))
            continue;
        auto& run = runs[block][type];
        if (run.firstTrack < 0)
        {
            run.firstTrack = track;
            run.doubleByte = (p[3] & 0x80) != 0;
        }
        if (run.bytes.size() < 256 * 12)
            run.bytes.insert(run.bytes.end(), p + 4, p + 16);
    }

    std::vector<Block> out;
    for (int number = 0; number < 8; ++number)
    {
        if (runs.count(number) == 0 && sizeInfo.count(number) == 0)
            continue;
        Block b;
        b.number = number;
        if (sizeInfo.count(number) != 0)
        {
            const auto& info = sizeInfo[number];
            b.hasSizeInfo = true;
            b.charCode = info[0];
            b.language = info[28 + number] & 0x7f;
        }
        for (auto& [type, run] : runs[number])
        {
            const int width = run.doubleByte ? 2 : 1;
            b.doubleByte = b.doubleByte || run.doubleByte;
            int track = run.firstTrack;
            std::u16string text, previous;
            bool tab = false;
            size_t chars = 0;
            for (size_t at = 0; at + width <= run.bytes.size() && track <= 99; at += width)
            {
                const bool end = width == 1 ? run.bytes[at] == 0 : (run.bytes[at] == 0 && run.bytes[at + 1] == 0);
                if (end)
                {
                    // A lone tab repeats the previous track's text.
                    if (tab && text.size() == 1)
                        text = previous;
                    if (! text.empty())
                        b.texts[type][track] = text;
                    previous = text;
                    text.clear();
                    chars = 0;
                    tab = false;
                    ++track;
                    continue;
                }
                char16_t c = width == 1 ? toUnicode(run.bytes[at], b.charCode) : (char16_t) 0xFFFD;
                if (chars == 0)
                    tab = width == 1 ? run.bytes[at] == 0x09 : (run.bytes[at] == 0x09 && run.bytes[at + 1] == 0x09);
                if (chars < (size_t) maxChars)
                    text.push_back(c);
                ++chars;
            }
        }
        out.push_back(std::move(b));
    }
    return out;
}

const CDTextPackReader::Block* CDTextPackReader::choose(const std::vector<Block>& blocks)
{
    for (const auto& b : blocks)
        if (! b.doubleByte && (b.charCode == 0x00 || b.charCode == 0x01))
            return &b;
    return blocks.empty() ? nullptr : &blocks.front();
}
}
