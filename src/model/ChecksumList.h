#pragma once

#include <vector>

#include <juce_core/juce_core.h>

// One checksum list of a DDP image set, as studios and this program write
// them:
// - MD5 lists in md5sum's text format: 32 hexadecimal digits, then " *" or
//   two blanks, then the file name ("MD5-Checksum.md5" of this program is one);
//   also the BSD form "MD5 (name) = digits";
// - CRC32 lists: "name crc" (as in .sfv files) or "crc name", the CRC as 8
//   hexadecimal digits.
// Lines end in CR LF or LF; blank lines and lines starting with ';' or '#'
// are comments; a UTF-8 byte order mark at the start is skipped; a name
// starting with "./" loses it. Digests are kept in lower case.
// Nothing in a list is trusted: a list larger than maxListBytes or with more
// than maxEntries lines is refused before its lines are kept, and a line
// holding a zero byte or naming a file with '/', '\\', ".." or a control
// character is refused with its line number (DDPSetFolder's rule for names).
// The list is the one reader of checksum lists: "Open DDP", --check-ddp,
// --pq-sheet and the PQ sheet read every list through it, and read the list
// file itself through DDPSetFolder. Names in its messages have their control
// characters escaped.
class ChecksumList
{
public:
    enum class Kind { md5, crc32 };

    struct Entry
    {
        Kind kind = Kind::md5;
        juce::String fileName;
        juce::String digest;   // lower-case hex: 32 digits (MD5) or 8 (CRC32)
        int line = 0;          // 1-based line of the list
    };

    struct Result
    {
        bool ok = false;
        juce::String error;           // why the list cannot be used (names the list and the line)
        std::vector<Entry> entries;   // in list order; none when the list is refused
    };

    // A set's list is a few hundred bytes; a list of a thousand files is far
    // beyond any DDP set.
    static constexpr juce::int64 maxListBytes = 256 * 1024;
    static constexpr int maxEntries = 1000;

    // Parses a list's bytes; `listName` is only used in messages.
    static Result parse(const juce::String& listName, const void* data, size_t size);

    // Reads a list file (a regular file of at most maxListBytes; refuses
    // anything else with a message, without reading it).
    static Result read(const juce::File& list);

    // Names that are checksum lists whatever their content: "*.md5" in any
    // case (MD5), "*.crc", "*.crc32", "*.sfv" in any case (CRC32).
    static bool isListName(const juce::String& fileName);
};
