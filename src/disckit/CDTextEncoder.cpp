#include "CDTextEncoder.h"

#include <algorithm>
#include <cstddef>

#include "CDText.h"
#include "model/CDTextFile.h"

namespace disckit
{
namespace
{
using Bytes = std::vector<uint8_t>;
constexpr int packBytes = 18;
constexpr int maxPacks = 256;

class Packs
{
public:
    Packs(Bytes& target, int last) : out(target), lastTrack(last) {}

    void add(uint8_t type, int track, int charPos, const uint8_t* text12)
    {
        uint8_t p[packBytes] = {};
        p[0] = type;
        p[1] = (uint8_t) (track & 0x7F);
        p[2] = (uint8_t) (sequence & 0xFF);
        p[3] = (uint8_t) (charPos & 0x0F);   // block 0, single-byte characters
        std::copy(text12, text12 + 12, p + 4);
        const auto crc = CDTextFile::packCRC(p);
        p[16] = (uint8_t) (crc >> 8);
        p[17] = (uint8_t) (crc & 0xFF);
        out.insert(out.end(), p, p + packBytes);
        ++sequence;
        ++counts[type & 0x0F];
    }

    // Cuts the concatenated zero-terminated strings into 12-byte pieces. Each
    // pack names the track its first character belongs to and how many
    // characters of that string came before (at most 15). The first
    // `codeBytes` bytes (the genre code) count as string ends.
    void addText(uint8_t type, Bytes text, bool perTrack, int codeBytes = 0)
    {
        while (text.size() % 12 != 0)
            text.push_back(0);
        int track = 0, charPos = 0;
        for (std::size_t offset = 0; offset < text.size(); offset += 12)
        {
            if (offset > 0)
            {
                int ends = 0;
                for (std::size_t i = offset - 12; i < offset; ++i)
                {
                    if (text[i] == 0 || (int) i < codeBytes)
                    {
                        charPos = 0;
                        ends += text[i] == 0 ? 1 : 0;
                    }
                    else if (charPos < 15)
                    {
                        ++charPos;
                    }
                }
                if (perTrack)
                    track = std::min(track + ends, lastTrack);
            }
            add(type, track, charPos, text.data() + offset);
        }
    }

    int sequence = 0;
    int counts[16] = {};

private:
    Bytes& out;
    int lastTrack;
};

bool encode(const std::u16string& s, bool latin1, Bytes& out)
{
    for (char16_t c : s)
    {
        const bool ok = latin1 ? ((c >= 32 && c <= 126) || (c >= 160 && c <= 255)) : (c >= 32 && c <= 126);
        out.push_back(ok ? (uint8_t) c : (uint8_t) '?');
    }
    out.push_back(0);
    return true;
}
} // namespace

bool CDTextEncoder::build(const CDText& text, int lastTrack, Bytes& packs, std::string& reason)
{
    packs.clear();
    if (text.GetCodePage() != 0 && text.GetCodePage() != 1)
    {
        reason = "unsupported code page";
        return false;
    }
    if (lastTrack < 1 || lastTrack > 99)
    {
        reason = "bad track count";
        return false;
    }
    for (const auto& [key, value] : text.items())
        if (key.second > lastTrack && ! value.empty())
        {
            reason = "text for track " + std::to_string(key.second) + ", which the session does not have";
            return false;
        }
    const bool latin1 = text.GetCodePage() == 1;
    Packs out(packs, lastTrack);

    auto item = [&](int type, int track) -> std::u16string { return text.GetItem(type, track); };

    // Titles to messages: one string per track, disc first.
    for (int type = 0x80; type <= 0x85; ++type)
    {
        bool any = false;
        Bytes bytes;
        for (int t = 0; t <= lastTrack; ++t)
        {
            const auto s = item(type, t);
            any = any || ! s.empty();
            encode(s, latin1, bytes);
        }
        if (any)
            out.addText((uint8_t) type, bytes, true);
    }

    // Disc identification: disc only.
    if (const auto id = item(0x86, 0); ! id.empty())
    {
        Bytes bytes;
        encode(id, latin1, bytes);
        out.addText(0x86, bytes, false);
    }

    // Genre: the 2-byte genre code (big-endian), then the genre's text. The
    // item is the decimal code, optionally followed by a blank and the text.
    {
        const auto g = item(0x87, 0);
        std::size_t i = 0;
        while (i < g.size() && g[i] == u' ')
            ++i;
        long code = 0;
        std::size_t digits = 0;
        while (i < g.size() && g[i] >= u'0' && g[i] <= u'9' && digits < 6)
        {
            code = code * 10 + (g[i] - u'0');
            ++i;
            ++digits;
        }
        bool bad = (digits == 0 && i < g.size()) || code > 0xFFFF;
        if (i < g.size())
        {
            bad = bad || g[i] != u' ';
            ++i;
        }
        if (bad)
        {
            reason = "the genre is not a decimal genre code";
            return false;
        }
        const std::u16string rest = g.substr(std::min(i, g.size()));
        if (code != 0 || ! rest.empty())
        {
            Bytes bytes { (uint8_t) (code >> 8), (uint8_t) (code & 0xFF) };
            encode(rest, latin1, bytes);
            out.addText(0x87, bytes, false, 2);
        }
    }

    // UPC/EAN of the disc and the tracks' ISRCs (ASCII).
    {
        bool any = false;
        Bytes bytes;
        for (int t = 0; t <= lastTrack; ++t)
        {
            const auto s = item(0x8E, t);
            any = any || ! s.empty();
            encode(s, false, bytes);
        }
        if (any)
            out.addText(0x8E, bytes, true);
    }

    if (out.sequence + 3 > maxPacks)
    {
        reason = "more CD-TEXT than one block holds";
        packs.clear();
        return false;
    }

    // Size information: three packs.
    uint8_t info[36] = {};
    info[0] = latin1 ? 0x00 : 0x01;
    info[1] = 1;
    info[2] = (uint8_t) lastTrack;
    info[3] = 0;
    out.counts[0x0F] = 3;
    for (int i = 0; i < 16; ++i)
        info[4 + i] = (uint8_t) out.counts[i];
    info[20] = (uint8_t) (out.sequence + 2);   // last sequence number of block 0
    info[28] = (uint8_t) (text.GetLanguage() & 0x7F);
    for (int k = 0; k < 3; ++k)
        out.add(0x8F, k, 0, info + 12 * k);
    return true;
}
} // namespace disckit
