#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <juce_core/juce_core.h>

class CDItem;

// CD-TEXT as it stands in a disc's lead-in and in the CD-TEXT binary file:
// blocks of 18-byte packs (type, track, sequence number, character position,
// 12 bytes of text, CRC), closed by three size-information packs. Every
// writer and reader of the program goes through here: the CDTEXT.BIN of a
// DDP set and the CD-TEXT file, the recorder's lead-in packs, and the copy's
// reading of a disc's packs.
class CDTextCodec
{
public:
    using Bytes = std::vector<uint8_t>;

    static constexpr int packSize = 18;
    static constexpr int textBytes = 12;
    static constexpr int maxPacks = 256;   // one block
    static constexpr int maxBlocks = 8;
    // The largest CD-TEXT file or stream: eight blocks of 256 packs and a
    // closing byte. Anything larger is not CD-TEXT and is not read.
    static constexpr juce::int64 maxFileBytes = (juce::int64) maxBlocks * maxPacks * packSize + 1;

    static constexpr uint8_t discIDType = 0x86;
    static constexpr uint8_t genreType = 0x87;
    static constexpr uint8_t upcIsrcType = 0x8E;
    static constexpr uint8_t sizeInfoType = 0x8F;

    // The CRC stored in bytes 16-17 of a pack: CRC-16 (0x1021, initial 0)
    // of bytes 0-15, inverted.
    static uint16_t packCRC(const uint8_t* pack);
    static bool crcMatches(const uint8_t* pack);

    // The project carries CD-TEXT: a disc or row string of a text field, a
    // disc identification or a genre.
    static bool hasCDText(const CDItem& cd);

    // How a string becomes bytes: printable ISO 8859-1 or ASCII with '?' for
    // any other character, or the low 8 bits of each character as they are.
    enum class Charset { latin1, ascii, lowByte };
    static void appendString(Bytes& text, const juce::String& s, Charset charset);
    static void appendString(Bytes& text, const std::u16string& s, Charset charset);

    // Writes the packs of one block, numbering them from 0.
    class BlockWriter
    {
    public:
        explicit BlockWriter(Bytes& packs) : out(packs) {}

        void add(uint8_t type, int track, int charPos, const uint8_t* text12);

        // Cuts `text` into 12-byte pieces padded with zero bytes, one pack
        // each. With track numbers, each pack carries the track of the
        // string it starts in (at most lastTrack); each pack's character
        // position counts the characters of that string in earlier packs
        // (at most 15). The first `codeBytes` bytes count as string ends.
        void addText(uint8_t type, Bytes text, bool trackNumbers, int lastTrack, int codeBytes = 0);

        // The three size-information packs: character code, first and last
        // track, the pack count of every type, the last sequence number and
        // the language.
        void finish(uint8_t charCode, int firstTrack, int lastTrack, uint8_t language);

        int packCount() const { return sequence; }

    private:
        Bytes& out;
        int sequence = 0;
        int counts[16] = {};
    };

    // The packs of the project's CD-TEXT file (without its closing zero
    // byte): title and performer always, the other text fields, the disc
    // identification and the genre when set, in ISO 8859-1. Empty when the
    // project has no rows. More than maxPacks packs must not be written.
    static Bytes projectPacks(const CDItem& cd);

    // Reads a CD-TEXT file's bytes into the project: the first ISO 8859-1
    // block, else the last ASCII block. False with the message in `error`
    // when the file cannot be used; warnings for a damaged but readable file.
    static bool readProject(CDItem& cd, const Bytes& data, juce::String& error, juce::StringArray& warnings);

    // Items of a lead-in block by (pack type, track), track 0 the disc.
    using Items = std::map<std::pair<int, int>, std::u16string>;

    // The packs of a lead-in block from its items, exactly as the recorder
    // writes them: no header, no closing byte. Text types, the disc
    // identification and UPC/ISRC only when one of their items is set; the
    // genre item is the decimal code, optionally a blank and the genre's
    // text. False with a reason for a code page other than ISO 8859-1 (1) or
    // ASCII (0), a genre that is not a decimal code, text for a track after
    // lastTrack, or more packs than one block holds.
    // The items the recorder gets for the project: each text field of the
    // disc (track 0) and of every index-1 row, numbered by the count of
    // index-1 rows so far; the disc identification; the genre code as
    // decimal text; the MCN (track 0) and every track's ISRC. Empty strings
    // included.
    static Items leadInItems(const CDItem& cd);

    static bool leadInPacks(const Items& items, int codePage, int language, int lastTrack, Bytes& packs,
                            std::string& reason);

    // The packs of a CD-TEXT file (a DDP set's CDTEXT.BIN) as they go into a
    // lead-in unchanged: every block, language, character code and UPC/ISRC
    // pack, without the file's closing zero byte or a 4-byte size header.
    // False with a reason when they cannot go there as they are: not whole
    // packs, more packs than a lead-in holds (maxBlocks of maxPacks), or a
    // pack whose CRC does not match (a recorder refuses such a pack).
    static bool fileLeadInPacks(const uint8_t* data, size_t size, Bytes& packs, std::string& reason);

    // A block of a disc's lead-in, decoded. Characters its character code
    // cannot say are U+FFFD; strings are cut at maxLeadInChars.
    static constexpr int maxLeadInChars = 160;
    struct LeadInBlock
    {
        int number = 0;
        int charCode = 0;     // 0x00 ISO 8859-1, 0x01 ASCII, 0x80 MS-JIS, ...
        int language = 0;
        bool doubleByte = false;
        std::map<int, std::map<int, std::u16string>> texts;   // pack type -> track -> text
        bool hasSizeInfo = false;
    };

    // Decodes the packs read from a disc's lead-in. Nothing in them is
    // trusted: track numbers stay within 0..99, packs out of place are skipped.
    static std::vector<LeadInBlock> decodeLeadIn(const uint8_t* packs, size_t bytes);

    // The block a reader of ISO 8859-1 texts uses: the first in ISO 8859-1 or
    // ASCII, else the first one. Null when there is none.
    static const LeadInBlock* chooseLeadInBlock(const std::vector<LeadInBlock>& blocks);
};
