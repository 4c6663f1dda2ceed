/*
 * Converts between the project model and CD-TEXT packs in both directions. On the writing side,
 * projectPacks and leadInPacks join each field's strings into one zero-separated byte run.
 * BlockWriter::addText cuts that run into 12-byte packs, add stamps each pack with its sequence
 * number and CRC, and finish closes the block with three size-information packs. finish must come
 * last, because it copies the sequence and per-type counts that add accumulates. On the reading
 * side, readProject picks one block of a file and FileBlockReader rebuilds per-track strings from
 * it. decodeLeadIn groups a disc's packs by block and type, and chooseLeadInBlock picks one of
 * those blocks; fileLeadInPacks checks file bytes that go to a lead-in unchanged.
 */
#include "CDTextCodec.h"

#include <algorithm>

#include <boost/crc.hpp>

#include "CDItem.h"
#include "CDTextFields.h"
#include "IndexItem.h"
#include "TextRules.h"

namespace
{
using Bytes = CDTextCodec::Bytes;

bool passes(juce::juce_wchar c, CDTextCodec::Charset charset)
{
    // Any charset other than ascii, lowByte included, is tested as Latin-1; toByte handles lowByte
    // before it gets here.
    return charset == CDTextCodec::Charset::ascii ? isASCIIChar((wchar_t) c) : isLatin1Char((wchar_t) c);
}

uint8_t toByte(juce::juce_wchar c, CDTextCodec::Charset charset)
{
    // lowByte keeps only the low 8 bits without any test, so U+0141 becomes 0x41; the other
    // charsets turn a failing character into '?'.
    if (charset == CDTextCodec::Charset::lowByte)
        return (uint8_t) (c & 0xFF);
    return passes(c, charset) ? (uint8_t) c : (uint8_t) '?';
}

juce::String toJuce(const std::u32string& s)
{
    // The buffer is null-terminated by c_str, so the conversion stops at the end of the string.
    return juce::String(juce::CharPointer_UTF32(reinterpret_cast<const juce::CharPointer_UTF32::CharType*>(s.c_str())));
}

// Reads the project back from the chosen block of a CD-TEXT file.
class FileBlockReader
{
public:
    // Holds references to the project, the file bytes and the warning list, so all three must
    // outlive the reader. begin and end are absolute byte offsets that bound the chosen block, its
    // three size packs included.
    FileBlockReader(CDItem& project, const Bytes& bytes, size_t begin, size_t end, bool latin1,
                    juce::StringArray& warningList)
        : cd(project), data(bytes), blockBegin(begin), blockEnd(end), isoLatin1(latin1), warnings(warningList) {}

    // False when the reading must stop; the box is then in `error`.
    bool readTexts();
    void readDiscID();
    void readGenre();
    void readLanguage(size_t firstSizePack);

    // Empty means no failure so far. readDiscID and readGenre report a failure only through this
    // field, so callers must check it after each of them.
    juce::String error;

private:
    // Uses the chosen block's charset: Latin-1 for a character code 0x00 block, ASCII otherwise.
    bool passes(uint8_t b) const
    {
        return isoLatin1 ? isLatin1Char((wchar_t) b) : isASCIIChar((wchar_t) b);
    }
    // offset is counted from the start of the whole file, not from the start of the block.
    const uint8_t* pack(size_t offset) const { return data.data() + offset; }
    // A message already in the list is not added again, so each kind of warning appears at most
    // once per read.
    void warnOnce(const juce::String& message) { warnings.addIfNotAlreadyThere(message); }

    // True when `count` more characters keep the string being read (the
    // part of `text` after its last line break) within a CD-TEXT string's
    // length; otherwise the error is set. Repeated "same as previous"
    // characters would otherwise double a string with each one.
    bool fits(const std::u32string& text, size_t count, const char* word)
    {
        const auto lastBreak = text.find_last_of(U'\n');
        // Length of the current string only; for example, "AB\nCDE" gives lastBreak 2 and current
        // 6 - 2 - 1 = 3.
        const size_t current = lastBreak == std::u32string::npos ? text.size() : text.size() - lastBreak - 1;
        if (current + count <= (size_t) TextRules::maxCDTextChars)
            return true;
        error = juce::String("The CD Text file is damaged: a ") + word + " text is longer than "
              + juce::String(TextRules::maxCDTextChars) + " characters.";
        return false;
    }
    void invalidCharacter(std::u32string& text)
    {
        warnOnce("Invalid character(s) found in CD text! They will be replaced by a question mark (?).");
        // The '?' counts as one character, so callers check fits with 1 before calling this.
        text += U'?';
    }

    CDItem& cd;
    const Bytes& data;
    size_t blockBegin, blockEnd;
    bool isoLatin1;
    juce::StringArray& warnings;
};

// Scans the whole block once per text field, taking only packs of that field's type, in file
// order. A zero byte ends a string, so text becomes the field's strings joined by line breaks, one
// per track. A field with no text at all leaves the project untouched. Strings already stored from
// earlier fields stay in place when a later field fails.
bool FileBlockReader::readTexts()
{
    for (const auto& field : CDTextFields::all())
    {
        std::u32string text;
        int firstTrack = -1;
        bool crcWarned = false;
        for (size_t at = blockBegin; at < blockEnd; at += CDTextCodec::packSize)
        {
            const auto* p = pack(at);
            if (p[0] != field.packType)
                continue;
            // Bit 7 of byte 3 marks double-byte text, and the whole read stops on it.
            if ((p[3] & 0x80) != 0)
            {
                error = "Double Byte Character Code not supported.";
                return false;
            }
            // Only the first pack of the type sets the starting track; later track bytes are not
            // read.
            if (firstTrack < 0)
                firstTrack = p[1];
            // Bytes 4-15 are the pack's 12 text bytes.
            for (int i = 4; i < 16; ++i)
            {
                const uint8_t b = p[i];
                if (b == 0)
                {
                    text += U'\n';
                }
                else if (b == 0x09)
                {
                    // The previous string again: of the text without its last
                    // character, the part after the last line break.
                    const size_t beforeEnd = text.empty() ? 0 : text.size() - 1;
                    // Example: with text "X\nABC\n", beforeEnd is 5 and the last break before
                    // index 4 is at 1, so from is 2 and count is 3, and "ABC" is appended. A tab
                    // that comes first in the text appends nothing.
                    const auto lastBreak = beforeEnd == 0 ? std::u32string::npos
                                                          : text.find_last_of(U'\n', beforeEnd - 1);
                    const size_t from = lastBreak == std::u32string::npos ? 0 : lastBreak + 1;
                    const size_t count = beforeEnd > from ? beforeEnd - from : 0;
                    if (! fits(text, count, field.word))
                        return false;
                    text.append(text, from, count);
                }
                else if (passes(b))
                {
                    if (! fits(text, 1, field.word))
                        return false;
                    text += (char32_t) b;
                }
                else
                {
                    if (! fits(text, 1, field.word))
                        return false;
                    invalidCharacter(text);
                }
            }
            // A CRC mismatch only warns, once per field, and the pack's text is still used.
            if (! CDTextCodec::crcMatches(p) && ! crcWarned)
            {
                crcWarned = true;
                warnOnce(juce::String("CRC error in CD Text file, please verify the ") + field.word + " data.");
            }
        }
        if (firstTrack > 0)
            text.insert(0, (size_t) firstTrack, U'\n');
        // Trailing string ends are dropped; if nothing else remains, the field counts as absent.
        while (! text.empty() && text.back() == U'\n')
            text.pop_back();
        if (text.empty())
            continue;

        juce::StringArray lines;
        lines.addTokens(toJuce(text), "\n", {});
        field.set(cd, lines[0]);
        // Every index-1 row is set. A row whose track has no line gets an empty string, so any
        // earlier value is replaced.
        for (auto& row : cd.items)
            if (row != nullptr && row->index == 1)
                field.set(*row, juce::isPositiveAndBelow(row->track, lines.size()) ? lines[row->track] : juce::String());
    }
    return true;
}

// Unlike readTexts, this method handles no "same as previous" byte and checks no length. discID is
// always assigned, and it is empty when the block has no identification packs.
void FileBlockReader::readDiscID()
{
    std::u32string text;
    bool crcWarned = false;
    for (size_t at = blockBegin; at < blockEnd; at += CDTextCodec::packSize)
    {
        const auto* p = pack(at);
        if (p[0] != CDTextCodec::discIDType)
            continue;
        if ((p[3] & 0x80) != 0)
        {
            error = "Double Byte Character Code not supported.";
            return;
        }
        for (int i = 4; i < 16; ++i)
        {
            if (p[i] == 0)
                text += U'\n';
            else if (passes(p[i]))
                text += (char32_t) p[i];
            else
                invalidCharacter(text);
        }
        if (! CDTextCodec::crcMatches(p) && ! crcWarned)
        {
            crcWarned = true;
            warnOnce("CRC error in CD Text file, please verify the IDENTIFICATION data.");
        }
    }
    while (! text.empty() && text.back() == U'\n')
        text.pop_back();
    cd.discID = toJuce(text);
}

void FileBlockReader::readGenre()
{
    // Only the first genre pack counts; its later packs are checked for CRC only. With no genre
    // pack, cd.genre keeps its value.
    bool first = true, crcWarned = false;
    for (size_t at = blockBegin; at < blockEnd; at += CDTextCodec::packSize)
    {
        const auto* p = pack(at);
        if (p[0] != CDTextCodec::genreType)
            continue;
        if ((p[3] & 0x80) != 0)
        {
            error = "Double Byte Character Code not supported.";
            return;
        }
        if (first)
        {
            first = false;
            // Byte 5 is the low byte of the 2-byte genre code in bytes 4-5. A value above 28 is
            // stored as 0.
            cd.genre = p[5] > 28 ? 0 : p[5];
        }
        if (! CDTextCodec::crcMatches(p) && ! crcWarned)
        {
            crcWarned = true;
            warnOnce("CRC error in CD Text file, please verify the GENRE data.");
        }
    }
}

void FileBlockReader::readLanguage(size_t firstSizePack)
{
    // firstSizePack is the offset of the block's first size-information pack. The third pack
    // carries info bytes 24-35, so third[8] is info byte 28, the language that finish writes.
    const auto* third = pack(firstSizePack + 2 * CDTextCodec::packSize);
    if (! CDTextCodec::crcMatches(third))
    {
        warnOnce("CRC error in CD Text file.");
        // On a CRC mismatch the project's language is left unchanged.
        return;
    }
    cd.language = third[8];
    // A code with no language text is stored as 0.
    if (CDItem::getLanguageText(cd.language).isEmpty())
        cd.language = 0;
}

// These are the pack types decodeLeadIn keeps; genre (0x87) and size-information packs are not
// among them.
bool isLeadInTextType(int type) { return (type >= 0x80 && type <= 0x86) || type == 0x8D || type == 0x8E; }

char16_t leadInChar(uint8_t byte, int charCode)
{
    // Character code 0x00 (ISO 8859-1) maps each byte to the same code point. Any other code keeps
    // bytes below 0x80 and turns the rest into U+FFFD.
    if (charCode == 0x00)
        return byte;
    return byte < 0x80 ? byte : 0xFFFD;
}
} // namespace

//==============================================================================
uint16_t CDTextCodec::packCRC(const uint8_t* pack)
{
    // The template arguments are a 16-bit width, polynomial 0x1021, initial value 0, final XOR
    // 0xFFFF (the inversion) and no reflection.
    boost::crc_optimal<16, 0x1021, 0, 0xFFFF, false, false> crc;
    crc.process_bytes(pack, 16);
    return (uint16_t) crc.checksum();
}

bool CDTextCodec::crcMatches(const uint8_t* pack)
{
    // The stored CRC is big-endian: byte 16 is the high byte.
    return packCRC(pack) == (uint16_t) ((pack[16] << 8) | pack[17]);
}

bool CDTextCodec::hasCDText(const CDItem& cd)
{
    if (CDTextFields::discHasText(cd) || cd.discID.isNotEmpty() || cd.genre > 0)
        return true;
    // Rows count whatever their index.
    for (const auto& row : cd.items)
        if (row != nullptr && CDTextFields::rowHasText(*row))
            return true;
    return false;
}

void CDTextCodec::appendString(Bytes& text, const juce::String& s, Charset charset)
{
    for (auto p = s.getCharPointer(); ! p.isEmpty(); ++p)
        text.push_back(toByte(*p, charset));
    // Each string ends with a zero byte, so an empty string still takes one byte and keeps the
    // strings after it on their tracks.
    text.push_back(0);
}

void CDTextCodec::appendString(Bytes& text, const std::u16string& s, Charset charset)
{
    for (char16_t c : s)
        text.push_back(toByte((juce::juce_wchar) c, charset));
    text.push_back(0);
}

//==============================================================================
void CDTextCodec::BlockWriter::add(uint8_t type, int track, int charPos, const uint8_t* text12)
{
    // Zero-initialized, so any field not set below stays 0.
    uint8_t pack[packSize] = {};
    pack[0] = type;
    pack[1] = (uint8_t) (track & 0x7F);     // no extension
    pack[2] = (uint8_t) (sequence & 0xFF);
    // Only the low nibble is used; the block number in bits 4-6 and the double-byte flag in bit 7
    // stay 0.
    pack[3] = (uint8_t) (charPos & 0x0F);   // block 0, single-byte characters
    std::copy(text12, text12 + textBytes, pack + 4);
    const auto crc = packCRC(pack);
    pack[16] = (uint8_t) (crc >> 8);
    pack[17] = (uint8_t) (crc & 0xFF);
    out.insert(out.end(), pack, pack + packSize);
    ++sequence;
    // Counts are indexed by the type's low nibble: 0x80 goes to slot 0 and 0x8F to slot 15.
    ++counts[type & 0x0F];
}

// Example: "AB\0" followed by 14 letters and a zero is 18 bytes, padded to 24. Pack 0 gets track 0
// and position 0. For pack 1, the scan of the previous 12 bytes sees A, B, a zero (position back
// to 0, one zero) and 9 letters, so pack 1 gets track 1 and position 9.
void CDTextCodec::BlockWriter::addText(uint8_t type, Bytes text, bool trackNumbers, int lastTrack, int codeBytes)
{
    while (text.size() % textBytes != 0)
        text.push_back(0);
    int track = 0, charPos = 0;
    for (size_t offset = 0; offset < text.size(); offset += textBytes)
    {
        if (offset > 0)
        {
            int zeros = 0;
            for (size_t i = offset - textBytes; i < offset; ++i)
            {
                // Code bytes reset the position like string ends, but only real zero bytes advance
                // the track.
                if (text[i] == 0 || (int) i < codeBytes)
                {
                    charPos = 0;
                    zeros += text[i] == 0 ? 1 : 0;
                }
                else if (charPos < 15)
                {
                    ++charPos;
                }
            }
            if (trackNumbers)
                track = std::min(track + zeros, lastTrack);
        }
        add(type, track, charPos, text.data() + offset);
    }
}

void CDTextCodec::BlockWriter::finish(uint8_t charCode, int firstTrack, int lastTrack, uint8_t language)
{
    // 36 bytes over three packs: character code, first and last track,
    // flags, the pack counts of types 0x80-0x8F, the last sequence number of
    // each of the 8 blocks, the language of each block.
    uint8_t info[36] = {};
    info[0] = charCode;
    info[1] = (uint8_t) firstTrack;
    info[2] = (uint8_t) lastTrack;
    // The three size packs are counted before they exist, because info is copied from counts
    // before add runs.
    counts[0x0F] = 3;
    for (int i = 0; i < 16; ++i)
        info[4 + i] = (uint8_t) counts[i];
    // This is the sequence number of the last size pack: after 10 packs (0-9), the size packs are
    // 10-12, so this byte is 12.
    info[20] = (uint8_t) (sequence + 2);
    info[28] = language;
    for (int k = 0; k < 3; ++k)
        add(sizeInfoType, k, 0, info + textBytes * k);
}

//==============================================================================
CDTextCodec::Bytes CDTextCodec::projectPacks(const CDItem& cd)
{
    Bytes packs;
    if (cd.items.isEmpty())
        return packs;

    // The track range comes from the first and last rows.
    const int firstTrack = cd.items.getFirst()->track;
    const int lastTrack = cd.items.getLast()->track;
    BlockWriter writer(packs);

    for (const auto& field : CDTextFields::all())
    {
        Bytes text;
        bool anyText = field.get(cd).isNotEmpty();
        // The disc's string goes first, then each index-1 row's string in row order, so string n
        // belongs to the n-th index-1 row.
        appendString(text, field.get(cd), Charset::latin1);
        for (const auto& row : cd.items)
        {
            if (row == nullptr || row->index != 1)
                continue;
            anyText = anyText || field.get(*row).isNotEmpty();
            appendString(text, field.get(*row), Charset::latin1);
        }
        // Title and performer are always there; the others only when used.
        if (field.packType <= 0x81 || anyText)
            writer.addText(field.packType, std::move(text), true, lastTrack);
    }

    if (cd.discID.isNotEmpty())
    {
        Bytes text;
        // The disc identification keeps the low byte of each character, with no substitution.
        appendString(text, cd.discID, Charset::lowByte);
        writer.addText(discIDType, std::move(text), false, lastTrack);
    }

    if (cd.genre != 0)
    {
        // The genre code comes first as two big-endian bytes; addText treats them as code bytes so
        // they do not count as characters.
        Bytes text { 0x00, (uint8_t) (cd.genre & 0xFF) };
        appendString(text, CDItem::getGenreText(cd.genre), Charset::latin1);
        writer.addText(genreType, std::move(text), false, lastTrack, 2);
    }

    // Character code 0x00 marks ISO 8859-1, matching the latin1 strings above.
    writer.finish(0x00, firstTrack, lastTrack, (uint8_t) (cd.language & 0xFF));
    return packs;
}

bool CDTextCodec::readProject(CDItem& cd, const Bytes& data, juce::String& error, juce::StringArray& warnings)
{
    // A usable file must start with a pack of type 0x80.
    if (data.empty() || data[0] != 0x80)
    {
        error = "Invalid first header in CD-Text file, should be 0x80.";
        return false;
    }

    // Only whole packs are read; a file ends with one zero byte after them.
    const size_t whole = data.size() / packSize * packSize;
    const size_t rest = data.size() - whole;
    // For example, 10 packs plus one zero byte give rest 1 and are not truncated; rest 5 is
    // truncated.
    const bool truncated = rest > 1 || (rest == 1 && data.back() != 0);

    // Choose the block: the first ISO 8859-1 block, else the last ASCII block.
    bool found = false, latin1 = false, incompleteBlock = false;
    size_t begin = 0, end = 0, sizePack = 0, blockStart = 0;
    // Each 0x8F pack is taken as the first of three. The block runs from the end of the previous
    // block to the end of the third size pack. An ASCII block overwrites an earlier ASCII choice,
    // so the last one wins, while an ISO 8859-1 block stops the search. Blocks with other codes
    // still advance blockStart.
    for (size_t at = 0; at < whole; at += packSize)
    {
        if (data[at] != sizeInfoType)
            continue;
        const size_t blockEnd = at + 3 * packSize;
        if (blockEnd > whole)
        {
            incompleteBlock = true;
            break;
        }
        const uint8_t charCode = data[at + 4];
        if (charCode == 0x00 || charCode == 0x01)
        {
            found = true;
            latin1 = charCode == 0x00;
            begin = blockStart;
            end = blockEnd;
            sizePack = at;
        }
        blockStart = blockEnd;
        // Jumps so that the loop's increment lands on blockEnd.
        at = blockEnd - packSize;
        if (latin1)
            break;
    }
    if (! found)
    {
        error = incompleteBlock || truncated
                    ? "The CD Text file is damaged: it ends before its size information is complete."
                    : "No ASCII or ISO 8859-1 block found in CD Text file.";
        return false;
    }

    FileBlockReader reader(cd, data, begin, end, latin1, warnings);
    if (truncated)
        warnings.add("The CD Text file ends inside a pack; the incomplete pack was ignored.");
    // The comma operators run each reader and then test its error, so reading stops at the first
    // failure. The language is read only when all three reads succeed.
    const bool ok = reader.readTexts() && (reader.readDiscID(), reader.error.isEmpty())
                 && (reader.readGenre(), reader.error.isEmpty());
    if (! ok)
    {
        error = reader.error;
        return false;
    }
    reader.readLanguage(sizePack);
    return true;
}

//==============================================================================
CDTextCodec::Items CDTextCodec::leadInItems(const CDItem& cd)
{
    const auto u16 = [](const juce::String& s) {
        // Converts through a null-terminated UTF-16 copy.
        return std::u16string(reinterpret_cast<const char16_t*>(s.toUTF16().getAddress()));
    };
    Items items;
    // Text items are keyed by the count of index-1 rows, 1, 2 and so on, while ISRC items are
    // keyed by the row's track number.
    int counter = 1;
    int previousTrack = 0;
    for (const auto& row : cd.items)
    {
        if (row == nullptr)
            continue;
        // A track's ISRC is taken once, at its first row.
        if (row->track != previousTrack)
            items[{ upcIsrcType, row->track }] = u16(cd.getISRC(row->track));
        if (row->index == 1)
        {
            for (const auto& field : CDTextFields::all())
                items[{ field.packType, counter }] = u16(field.get(*row));
            ++counter;
        }
        previousTrack = row->track;
    }
    for (const auto& field : CDTextFields::all())
        items[{ field.packType, 0 }] = u16(field.get(cd));
    items[{ discIDType, 0 }] = u16(cd.discID);
    // The genre is stored as bare decimal text, for example 5 becomes "5"; leadInPacks parses it
    // back.
    items[{ genreType, 0 }] = u16(juce::String(cd.genre));
    items[{ upcIsrcType, 0 }] = u16(cd.mcn);
    return items;
}

bool CDTextCodec::leadInPacks(const Items& items, int codePage, int language, int lastTrack, Bytes& packs,
                              std::string& reason)
{
    packs.clear();
    if (codePage != 0 && codePage != 1)
    {
        reason = "unsupported code page";
        return false;
    }
    if (lastTrack < 1 || lastTrack > 99)
    {
        reason = "bad track count";
        return false;
    }
    // Only non-empty items beyond lastTrack are rejected; empty ones are ignored.
    for (const auto& [key, value] : items)
        if (key.second > lastTrack && ! value.empty())
        {
            reason = "text for track " + std::to_string(key.second) + ", which the session does not have";
            return false;
        }
    // The code page numbers are the reverse of the character codes: code page 1 writes character
    // code 0x00, and code page 0 writes 0x01.
    const Charset charset = codePage == 1 ? Charset::latin1 : Charset::ascii;
    BlockWriter out(packs);

    auto item = [&](int type, int track) -> std::u16string {
        const auto it = items.find({ type, track });
        return it != items.end() ? it->second : std::u16string();
    };

    // The text fields: one string per track, disc first.
    for (const auto& field : CDTextFields::all())
    {
        bool any = false;
        Bytes bytes;
        // A missing track item adds a lone zero byte, which keeps later tracks in place.
        for (int t = 0; t <= lastTrack; ++t)
        {
            const auto s = item(field.packType, t);
            any = any || ! s.empty();
            appendString(bytes, s, charset);
        }
        if (any)
            out.addText(field.packType, bytes, true, lastTrack);
    }

    // Disc identification: disc only.
    if (const auto id = item(discIDType, 0); ! id.empty())
    {
        Bytes bytes;
        appendString(bytes, id, charset);
        out.addText(discIDType, bytes, false, lastTrack);
    }

    // Genre: the 2-byte genre code (big-endian), then the genre's text. The
    // item is the decimal code, optionally followed by a blank and the text.
    {
        // Example: " 12 Rock" skips the blank, reads code 12, consumes one space and leaves
        // "Rock", giving 0x00 0x0C followed by "Rock" and a zero. "Rock" fails because it has no
        // digits; "70000" exceeds 0xFFFF; "12x" fails on the 'x'. An empty item yields code 0 and
        // writes no genre pack.
        const auto g = item(genreType, 0);
        size_t i = 0;
        while (i < g.size() && g[i] == u' ')
            ++i;
        long code = 0;
        size_t digits = 0;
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
            appendString(bytes, rest, charset);
            out.addText(genreType, bytes, false, lastTrack, 2);
        }
    }

    // UPC/EAN of the disc and the tracks' ISRCs (ASCII).
    {
        bool any = false;
        Bytes bytes;
        for (int t = 0; t <= lastTrack; ++t)
        {
            const auto s = item(upcIsrcType, t);
            any = any || ! s.empty();
            appendString(bytes, s, Charset::ascii);
        }
        if (any)
            out.addText(upcIsrcType, bytes, true, lastTrack);
    }

    // Counts the three size packs that finish would still add.
    if (out.packCount() + 3 > maxPacks)
    {
        reason = "more CD-TEXT than one block holds";
        packs.clear();
        return false;
    }
    // Only the low 7 bits of the language are written.
    out.finish(codePage == 1 ? 0x00 : 0x01, 1, lastTrack, (uint8_t) (language & 0x7F));
    return true;
}

//==============================================================================
bool CDTextCodec::fileLeadInPacks(const uint8_t* data, size_t size, Bytes& packs, std::string& reason)
{
    packs.clear();
    size_t begin = 0, end = size;
    // For example, 10 packs after a header make 184 bytes; that header must read 182 (0x00B6),
    // big-endian.
    if (size % packSize == 1 && data[size - 1] == 0)
        end = size - 1;  // the file's closing zero byte
    else if (size % packSize == 4 && size >= 4 && (size_t) ((data[0] << 8) | data[1]) == size - 2)
        begin = 4;  // a size header, as .cdt files may start with
    // size 0 fails here without any byte being read.
    if (end <= begin || (end - begin) % packSize != 0)
    {
        reason = "the CD-TEXT is " + std::to_string(size) + " bytes, not whole packs of 18 bytes";
        return false;
    }
    const size_t count = (end - begin) / packSize;
    // maxBlocks * maxPacks is 2048 packs.
    if (count > (size_t) maxBlocks * maxPacks)
    {
        reason = "the CD-TEXT holds " + std::to_string(count) + " packs, more than a lead-in holds ("
               + std::to_string(maxBlocks * maxPacks) + ")";
        return false;
    }
    // Every pack is checked, and the index of the first mismatch is reported.
    for (size_t i = 0; i < count; ++i)
        if (! crcMatches(data + begin + i * packSize))
        {
            reason = "the CRC of CD-TEXT pack " + std::to_string(i) + " does not match";
            return false;
        }
    packs.assign(data + begin, data + end);
    return true;
}

std::vector<CDTextCodec::LeadInBlock> CDTextCodec::decodeLeadIn(const uint8_t* packs, size_t bytes)
{
    // Trailing partial bytes are ignored, and at most 2048 packs are read.
    const size_t count = std::min(bytes / packSize, (size_t) maxBlocks * maxPacks);

    // Payloads per block and pack type, in the order of the packs, with the
    // track of the first pack; and the three size-information packs.
    struct Run
    {
        int firstTrack = -1;
        bool doubleByte = false;
        Bytes bytes;
    };
    // Runs are keyed by block and then by pack type; sizeInfo holds each block's 36 info bytes.
    std::map<int, std::map<int, Run>> runs;
    std::map<int, Bytes> sizeInfo;

    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t* p = packs + i * packSize;
        const int type = p[0];
        const int track = p[1] & 0x7f;
        const int block = (p[3] >> 4) & 0x07;
        if (type == sizeInfoType)
        {
            // Size packs with track 0-2 place their 12 bytes at offset track*12; any other size
            // pack is skipped.
            if (track <= 2)
            {
                auto& info = sizeInfo[block];
                info.resize(36, 0);
                std::copy(p + 4, p + 16, info.begin() + track * textBytes);
            }
            continue;
        }
        if (! isLeadInTextType(type))
            continue;
        auto& run = runs[block][type];
        if (run.firstTrack < 0)
        {
            run.firstTrack = track;
            run.doubleByte = (p[3] & 0x80) != 0;
        }
        // Each run keeps at most one block's worth of text (256 * 12 bytes); further packs are
        // dropped.
        if (run.bytes.size() < (size_t) maxPacks * textBytes)
            run.bytes.insert(run.bytes.end(), p + 4, p + 16);
    }

    std::vector<LeadInBlock> out;
    for (int number = 0; number < maxBlocks; ++number)
    {
        if (runs.count(number) == 0 && sizeInfo.count(number) == 0)
            continue;
        LeadInBlock b;
        b.number = number;
        if (sizeInfo.count(number) != 0)
        {
            const auto& info = sizeInfo[number];
            b.hasSizeInfo = true;
            b.charCode = info[0];
            // Block n's language sits at info byte 28+n, with bit 7 masked off.
            b.language = info[28 + number] & 0x7f;
        }
        for (auto& [type, run] : runs[number])
        {
            // In a double-byte run every character becomes U+FFFD, and only two zero bytes end a
            // string.
            const int width = run.doubleByte ? 2 : 1;
            b.doubleByte = b.doubleByte || run.doubleByte;
            int track = run.firstTrack;
            std::u16string text, previous;
            bool tab = false;
            size_t chars = 0;
            // Decoding stops past track 99. A string not closed by a zero before the run ends is
            // not stored.
            for (size_t at = 0; at + width <= run.bytes.size() && track <= 99; at += (size_t) width)
            {
                const bool end = width == 1 ? run.bytes[at] == 0 : (run.bytes[at] == 0 && run.bytes[at + 1] == 0);
                if (end)
                {
                    // A lone tab repeats the previous track's text.
                    if (tab && text.size() == 1)
                        text = previous;
                    // Empty strings are not stored, but they still become the previous text.
                    if (! text.empty())
                        b.texts[type][track] = text;
                    previous = text;
                    text.clear();
                    chars = 0;
                    tab = false;
                    ++track;
                    continue;
                }
                char16_t c = width == 1 ? leadInChar(run.bytes[at], b.charCode) : (char16_t) 0xFFFD;
                if (chars == 0)
                    tab = width == 1 ? run.bytes[at] == 0x09 : (run.bytes[at] == 0x09 && run.bytes[at + 1] == 0x09);
                // Characters beyond maxLeadInChars are dropped, while chars keeps counting until
                // the string ends.
                if (chars < (size_t) maxLeadInChars)
                    text.push_back(c);
                ++chars;
            }
        }
        out.push_back(std::move(b));
    }
    return out;
}

const CDTextCodec::LeadInBlock* CDTextCodec::chooseLeadInBlock(const std::vector<LeadInBlock>& blocks)
{
    // The returned pointer points into blocks and stays valid only while that vector is unchanged.
    for (const auto& b : blocks)
        if (! b.doubleByte && (b.charCode == 0x00 || b.charCode == 0x01))
            return &b;
    return blocks.empty() ? nullptr : &blocks.front();
}
