#include "CDTextFile.h"

#include <algorithm>
#include <array>

#include <boost/crc.hpp>

#include "CDItem.h"
#include "IndexItem.h"
#include "TextRules.h"
#include "app/Prompter.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// The six string types, in file order, with the disc and row fields behind them.
struct TextType
{
    uint8_t code;
    juce::String CDItem::*disc;
    juce::String IndexItem::*row;
    const char* word;
};

const std::array<TextType, 6> textTypes { {
    { 0x80, &CDItem::discTitle, &IndexItem::title, "TITLE" },
    { 0x81, &CDItem::discPerformer, &IndexItem::performer, "PERFORMER" },
    { 0x82, &CDItem::discSongwriter, &IndexItem::songwriter, "SONGWRITER" },
    { 0x83, &CDItem::discComposer, &IndexItem::composer, "COMPOSER" },
    { 0x84, &CDItem::discArranger, &IndexItem::arranger, "ARRANGER" },
    { 0x85, &CDItem::discMessage, &IndexItem::message, "MESSAGE" },
} };

constexpr uint8_t discIDType = 0x86;
constexpr uint8_t genreType = 0x87;
constexpr uint8_t sizeInfoType = 0x8F;

uint8_t latin1Byte(juce::juce_wchar c)
{
    return isLatin1Char((wchar_t) c) ? (uint8_t) c : (uint8_t) '?';
}

void appendLatin1(Bytes& text, const juce::String& s)
{
    for (auto p = s.getCharPointer(); ! p.isEmpty(); ++p)
        text.push_back(latin1Byte(*p));
    text.push_back(0);
}

class PackWriter
{
public:
    explicit PackWriter(Bytes& packs) : out(packs) {}

    void add(uint8_t type, int track, int charPos, const uint8_t* text)
    {
        uint8_t pack[CDTextFile::packSize] = {};
        pack[0] = type;
        pack[1] = (uint8_t) (track & 0x7F);
        pack[2] = (uint8_t) (sequence & 0xFF);
        pack[3] = (uint8_t) (charPos & 0x0F);
        std::copy(text, text + 12, pack + 4);
        const auto crc = CDTextFile::packCRC(pack);
        pack[16] = (uint8_t) (crc >> 8);
        pack[17] = (uint8_t) (crc & 0xFF);
        out.insert(out.end(), pack, pack + CDTextFile::packSize);
        ++sequence;
        ++counts[type & 0x0F];
    }

    // Cuts `text` into padded 12-byte pieces, one pack each. With track
    // numbers, each pack carries the track of the string it starts in (capped
    // at lastTrack); the first `codeBytes` bytes of the text count as string
    // ends for the character positions.
    void addText(uint8_t type, Bytes text, bool trackNumbers, int lastTrack, int codeBytes = 0)
    {
        while (text.size() % 12 != 0)
            text.push_back(0);
        int track = 0, charPos = 0;
        for (size_t offset = 0; offset < text.size(); offset += 12)
        {
            if (offset > 0)
            {
                int zeros = 0;
                for (size_t i = offset - 12; i < offset; ++i)
                {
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

    int sequence = 0;
    int counts[16] = {};

private:
    Bytes& out;
};

// Reads the project back from the chosen block of packs.
class Reader
{
public:
    Reader(CDItem& project, const Bytes& bytes, size_t begin, size_t end, bool latin1)
        : cd(project), data(bytes), blockBegin(begin), blockEnd(end), isoLatin1(latin1) {}

    // False when the reading must stop; the box is then in `error`.
    bool readTexts();
    void readDiscID();
    void readGenre();
    void readLanguage(size_t firstSizePack);

    juce::String error;
    juce::StringArray warnings;

private:
    bool passes(uint8_t b) const
    {
        return isoLatin1 ? isLatin1Char((wchar_t) b) : isASCIIChar((wchar_t) b);
    }
    const uint8_t* pack(size_t offset) const { return data.data() + offset; }
    bool crcMatches(const uint8_t* p) const
    {
        return CDTextFile::packCRC(p) == (uint16_t) ((p[16] << 8) | p[17]);
    }
    void warnOnce(const juce::String& message) { warnings.addIfNotAlreadyThere(message); }

    // True when `count` more characters keep the string being read (the
    // part of `text` after its last line break) within a CD-TEXT string's
    // length; otherwise the error is set. Repeated "same as previous"
    // characters would otherwise double a string with each one.
    bool fits(const std::u32string& text, size_t count, const char* word)
    {
        const auto lastBreak = text.find_last_of(U'\n');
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
        text += U'?';
    }

    CDItem& cd;
    const Bytes& data;
    size_t blockBegin, blockEnd;
    bool isoLatin1;
};

juce::String toJuce(const std::u32string& s)
{
    return juce::String(juce::CharPointer_UTF32(reinterpret_cast<const juce::CharPointer_UTF32::CharType*>(s.c_str())));
}

bool Reader::readTexts()
{
    for (const auto& type : textTypes)
    {
        std::u32string text;
        int firstTrack = -1;
        bool crcWarned = false;
        for (size_t at = blockBegin; at < blockEnd; at += CDTextFile::packSize)
        {
            const auto* p = pack(at);
            if (p[0] != type.code)
                continue;
            if ((p[3] & 0x80) != 0)
            {
                error = "Double Byte Character Code not supported.";
                return false;
            }
            if (firstTrack < 0)
                firstTrack = p[1];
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
                    const auto lastBreak = beforeEnd == 0 ? std::u32string::npos
                                                          : text.find_last_of(U'\n', beforeEnd - 1);
                    const size_t from = lastBreak == std::u32string::npos ? 0 : lastBreak + 1;
                    const size_t count = beforeEnd > from ? beforeEnd - from : 0;
                    if (! fits(text, count, type.word))
                        return false;
                    text.append(text, from, count);
                }
                else if (passes(b))
                {
                    if (! fits(text, 1, type.word))
                        return false;
                    text += (char32_t) b;
                }
                else
                {
                    if (! fits(text, 1, type.word))
                        return false;
                    invalidCharacter(text);
                }
            }
            if (! crcMatches(p) && ! crcWarned)
            {
                crcWarned = true;
                warnOnce(juce::String("CRC error in CD Text file, please verify the ") + type.word + " data.");
            }
        }
        if (firstTrack > 0)
            text.insert(0, (size_t) firstTrack, U'\n');
        while (! text.empty() && text.back() == U'\n')
            text.pop_back();
        if (text.empty())
            continue;

        juce::StringArray lines;
        lines.addTokens(toJuce(text), "\n", {});
        cd.*(type.disc) = lines[0];
        for (auto& row : cd.items)
            if (row != nullptr && row->index == 1)
                (*row).*(type.row) = juce::isPositiveAndBelow(row->track, lines.size()) ? lines[row->track] : juce::String();
    }
    return true;
}

void Reader::readDiscID()
{
    std::u32string text;
    bool crcWarned = false;
    for (size_t at = blockBegin; at < blockEnd; at += CDTextFile::packSize)
    {
        const auto* p = pack(at);
        if (p[0] != discIDType)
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
        if (! crcMatches(p) && ! crcWarned)
        {
            crcWarned = true;
            warnOnce("CRC error in CD Text file, please verify the IDENTIFICATION data.");
        }
    }
    while (! text.empty() && text.back() == U'\n')
        text.pop_back();
    cd.discID = toJuce(text);
}

void Reader::readGenre()
{
    bool first = true, crcWarned = false;
    for (size_t at = blockBegin; at < blockEnd; at += CDTextFile::packSize)
    {
        const auto* p = pack(at);
        if (p[0] != genreType)
            continue;
        if ((p[3] & 0x80) != 0)
        {
            error = "Double Byte Character Code not supported.";
            return;
        }
        if (first)
        {
            first = false;
            cd.genre = p[5] > 28 ? 0 : p[5];
        }
        if (! crcMatches(p) && ! crcWarned)
        {
            crcWarned = true;
            warnOnce("CRC error in CD Text file, please verify the GENRE data.");
        }
    }
}

void Reader::readLanguage(size_t firstSizePack)
{
    const auto* third = pack(firstSizePack + 2 * CDTextFile::packSize);
    if (! crcMatches(third))
    {
        warnOnce("CRC error in CD Text file.");
        return;
    }
    cd.language = third[8];
    if (CDItem::getLanguageText(cd.language).isEmpty())
        cd.language = 0;
}
}

uint16_t CDTextFile::packCRC(const uint8_t* pack)
{
    boost::crc_optimal<16, 0x1021, 0, 0xFFFF, false, false> crc;
    crc.process_bytes(pack, 16);
    return (uint16_t) crc.checksum();
}

std::vector<uint8_t> CDTextFile::buildPacks(const CDItem& cd)
{
    Bytes packs;
    if (cd.items.isEmpty())
        return packs;

    const int firstTrack = cd.items.getFirst()->track;
    const int lastTrack = cd.items.getLast()->track;
    PackWriter writer(packs);

    for (const auto& type : textTypes)
    {
        Bytes text;
        bool anyText = (cd.*(type.disc)).isNotEmpty();
        appendLatin1(text, cd.*(type.disc));
        for (const auto& row : cd.items)
        {
            if (row == nullptr || row->index != 1)
                continue;
            anyText = anyText || ((*row).*(type.row)).isNotEmpty();
            appendLatin1(text, (*row).*(type.row));
        }
        // Title and performer are always there; the others only when used.
        if (type.code <= 0x81 || anyText)
            writer.addText(type.code, std::move(text), true, lastTrack);
    }

    if (cd.discID.isNotEmpty())
    {
        Bytes text;
        for (auto p = cd.discID.getCharPointer(); ! p.isEmpty(); ++p)
            text.push_back((uint8_t) (*p & 0xFF));
        text.push_back(0);
        writer.addText(discIDType, std::move(text), false, lastTrack);
    }

    if (cd.genre != 0)
    {
        Bytes text { 0x00, (uint8_t) (cd.genre & 0xFF) };
        appendLatin1(text, CDItem::getGenreText(cd.genre));
        writer.addText(genreType, std::move(text), false, lastTrack, 2);
    }

    // Size information.
    const int lastSequence = writer.sequence + 2;
    uint8_t first[12] = {}, second[12] = {}, third[12] = {};
    first[0] = 0x00;  // ISO 8859-1
    first[1] = (uint8_t) firstTrack;
    first[2] = (uint8_t) lastTrack;
    for (int t = 0; t < 8; ++t)
        first[4 + t] = (uint8_t) writer.counts[t];
    second[7] = 3;
    second[8] = (uint8_t) lastSequence;
    third[4] = (uint8_t) (cd.language & 0xFF);
    writer.add(sizeInfoType, 0, 0, first);
    writer.add(sizeInfoType, 1, 0, second);
    writer.add(sizeInfoType, 2, 0, third);
    return packs;
}

int CDTextFile::countPacks(const CDItem& cd)
{
    return (int) (buildPacks(cd).size() / packSize);
}

bool CDTextFile::write(const CDItem& cd, const juce::File& file, juce::String& error)
{
    if (cd.items.isEmpty())
    {
        error = "The project has no tracks.";
        return false;
    }
    auto packs = buildPacks(cd);
    const int count = (int) (packs.size() / packSize);
    if (count > maxPacks)
    {
        error = TextRules::tooManyPacksMessage(count);
        return false;
    }
    packs.push_back(0);

    // Written beside the target and moved over it only when complete.
    juce::TemporaryFile temp(file);
    {
        juce::FileOutputStream out(temp.getFile(), 32768);
        if (out.failedToOpen() || ! out.write(packs.data(), packs.size()))
        {
            error = "Cannot write " + file.getFullPathName() + ".";
            return false;
        }
        out.flush();
        if (out.getStatus().failed())
        {
            error = "Cannot write " + file.getFullPathName() + ": " + out.getStatus().getErrorMessage();
            return false;
        }
    }
    if (! temp.overwriteTargetFileWithTemporary())
    {
        error = "Cannot write " + file.getFullPathName() + ".";
        return false;
    }
    return true;
}

bool CDTextFile::read(CDItem& cd, const juce::File& file)
{
    auto& prompter = Prompter::get();
    if (! file.existsAsFile())
    {
        prompter.error("File not found: " + file.getFileName() + ".");
        return false;
    }

    // A disc holds 8 blocks of at most 256 packs; anything much larger is not
    // a CD-TEXT file.
    constexpr juce::int64 largest = 8 * maxPacks * packSize + 1;
    Bytes data;
    {
        juce::FileInputStream in(file);
        if (in.failedToOpen())
        {
            prompter.error("Cannot read the CD-Text file " + file.getFileName() + ".");
            return false;
        }
        if (in.getTotalLength() > 0 && in.getTotalLength() <= largest)
        {
            data.resize((size_t) in.getTotalLength());
            if (in.read(data.data(), (int) data.size()) != (int) data.size())
            {
                prompter.error("Cannot read the CD-Text file " + file.getFileName() + ".");
                return false;
            }
        }
        else if (in.getTotalLength() > largest)
        {
            data.resize(1);
            in.read(data.data(), 1);
            if (data[0] == 0x80)
            {
                prompter.error(file.getFileName() + " is too large for a CD-Text file.");
                return false;
            }
        }
    }

    if (data.empty() || data[0] != 0x80)
    {
        prompter.error("Invalid first header in CD-Text file, should be 0x80.");
        return false;
    }

    // Only whole packs are read; a file ends with one zero byte after them.
    const size_t whole = data.size() / packSize * packSize;
    const size_t rest = data.size() - whole;
    const bool truncated = rest > 1 || (rest == 1 && data.back() != 0);

    // Choose the block: the first ISO 8859-1 block, else the last ASCII block.
    bool found = false, latin1 = false, incompleteBlock = false;
    size_t begin = 0, end = 0, sizePack = 0, blockStart = 0;
    for (size_t at = 0; at < whole; at += packSize)
    {
        if (data[at] != 0x8F)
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
        at = blockEnd - packSize;
        if (latin1)
            break;
    }
    if (! found)
    {
        prompter.error(incompleteBlock || truncated
                           ? "The CD Text file is damaged: it ends before its size information is complete."
                           : "No ASCII or ISO 8859-1 block found in CD Text file.");
        return false;
    }

    Reader reader(cd, data, begin, end, latin1);
    if (truncated)
        reader.warnings.add("The CD Text file ends inside a pack; the incomplete pack was ignored.");
    const bool ok = reader.readTexts() && (reader.readDiscID(), reader.error.isEmpty())
                 && (reader.readGenre(), reader.error.isEmpty());
    if (! ok)
    {
        prompter.error(reader.error);
        return false;
    }
    reader.readLanguage(sizePack);
    if (! reader.warnings.isEmpty())
        prompter.warning(reader.warnings.joinIntoString("\n\n"));
    return true;
}
