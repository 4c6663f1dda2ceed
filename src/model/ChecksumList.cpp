#include "ChecksumList.h"

#include <cstring>

#include "DDPSetFolder.h"
#include "TextRules.h"

namespace
{
bool isHex(const juce::String& s, int digits)
{
    return s.length() == digits && s.containsOnly("0123456789abcdefABCDEF");
}

// Strict UTF-8: no stray or missing continuation bytes, no overlong forms
// (an overlong '/' would otherwise read as a separator), no surrogates,
// nothing above U+10FFFF.
bool isStrictUTF8(const char* bytes, size_t length)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < length;)
    {
        const unsigned c = p[i];
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        size_t extra;
        uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF) { extra = 1; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { extra = 2; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { extra = 3; cp = c & 0x07; }
        else return false;
        if (length - i <= extra)
            return false;
        for (size_t k = 1; k <= extra; ++k)
        {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF
            || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// A line's text: UTF-8 when its bytes are strict UTF-8, else ISO 8859-1 (the
// lists of older Windows tools), so no byte is ever read as part of a longer
// sequence than the line holds, nor as another character than it stands for.
juce::String lineText(const char* bytes, size_t length)
{
    if (isStrictUTF8(bytes, length))
        return juce::String::fromUTF8(bytes, (int) length);
    juce::String text;
    text.preallocateBytes(length * 2);
    for (size_t i = 0; i < length; ++i)
        text += juce::String::charToString((juce::juce_wchar) (uint8_t) bytes[i]);
    return text;
}

juce::String lineError(const juce::String& list, int line, const juce::String& what)
{
    return "Line " + juce::String(line) + " of the checksum list " + list + " " + what;
}

// The digest and name of a checksum line in one of the forms we read:
// md5sum's ("<32 hex digits> *name", or two blanks), BSD's "MD5 (name) =
// <32 hex digits>", and CRC32 as "name <8 hex digits>" or "<8 hex digits>
// name". False for any other line.
bool readChecksumLine(const juce::String& line, ChecksumList::Entry& entry, juce::String& name)
{
    using Kind = ChecksumList::Kind;
    if (line.length() > 34 && isHex(line.substring(0, 32), 32)
        && (line.substring(32, 34) == " *" || line.substring(32, 34) == "  "))
    {
        entry.kind = Kind::md5;
        entry.digest = line.substring(0, 32);
        name = line.substring(34);
        return true;
    }
    if (line.startsWith("MD5 (") && line.contains(") = ")
        && isHex(line.fromLastOccurrenceOf(") = ", false, false).trim(), 32))
    {
        entry.kind = Kind::md5;
        entry.digest = line.fromLastOccurrenceOf(") = ", false, false).trim();
        name = line.substring(5).upToLastOccurrenceOf(") = ", false, false);
        return true;
    }
    const auto trimmed = line.trim();
    const auto lastBlank = trimmed.lastIndexOfAnyOf(" \t");
    const auto firstBlank = trimmed.indexOfAnyOf(" \t");
    if (lastBlank > 0 && isHex(trimmed.substring(lastBlank + 1), 8))
    {
        entry.kind = Kind::crc32;
        entry.digest = trimmed.substring(lastBlank + 1);
        name = trimmed.substring(0, lastBlank).trimEnd();
        return true;
    }
    if (firstBlank > 0 && isHex(trimmed.substring(0, firstBlank), 8))
    {
        entry.kind = Kind::crc32;
        entry.digest = trimmed.substring(0, firstBlank);
        name = trimmed.substring(firstBlank + 1).trimStart();
        return true;
    }
    return false;
}
}

bool ChecksumList::isListName(const juce::String& fileName)
{
    const auto lower = fileName.toLowerCase();
    return lower.endsWith(".md5") || lower.endsWith(".crc") || lower.endsWith(".crc32") || lower.endsWith(".sfv");
}

ChecksumList::Result ChecksumList::parse(const juce::String& listName, const void* data, size_t size)
{
    Result result;
    if ((juce::int64) size > maxListBytes)
    {
        result.error = "The checksum list " + listName + " is " + juce::String((juce::int64) size)
                     + " bytes long, too long for the list of a DDP image set (at most "
                     + juce::String(maxListBytes) + " bytes).";
        return result;
    }
    // A list with one line we cannot use is refused whole: no entry is kept.
    auto refuse = [&result](const juce::String& error) {
        result.entries.clear();
        result.error = error;
        return result;
    };
    auto* bytes = static_cast<const char*>(data);
    size_t at = 0;
    if (size >= 3 && (uint8_t) bytes[0] == 0xef && (uint8_t) bytes[1] == 0xbb && (uint8_t) bytes[2] == 0xbf)
        at = 3;
    int lineNumber = 0;
    while (at < size)
    {
        size_t end = at;
        while (end < size && bytes[end] != '\n')
            ++end;
        size_t stop = end;
        if (stop > at && bytes[stop - 1] == '\r')
            --stop;
        ++lineNumber;
        // A zero byte would end the name early (the rest of the line unread):
        // such a line names no file clearly.
        const bool holdsZero = std::memchr(bytes + at, 0, stop - at) != nullptr;
        const auto line = lineText(bytes + at, stop - at);
        at = end + 1;
        if (holdsZero)
            return refuse(lineError(listName, lineNumber, "holds a zero byte, so it names no file clearly."));

        const auto trimmed = line.trim();
        if (trimmed.isEmpty() || trimmed.startsWithChar(';') || trimmed.startsWithChar('#'))
            continue;
        if ((int) result.entries.size() >= maxEntries)
            return refuse("The checksum list " + listName + " names more than " + juce::String(maxEntries)
                          + " files, far more than a DDP image set holds.");

        Entry entry;
        entry.line = lineNumber;
        juce::String name;
        if (! readChecksumLine(line, entry, name))
            return refuse(lineError(listName, lineNumber, "is neither an MD5 nor a CRC32 checksum line."));
        if (name.startsWith("./"))
            name = name.substring(2);
        if (! DDPSetFolder::isPlainName(name))
            return refuse(lineError(listName, lineNumber, "names \"" + TextRules::escapeControlCharacters(name)
                                                              + "\", which is not a file of the set's folder."));
        entry.fileName = name;
        entry.digest = entry.digest.toLowerCase();
        result.entries.push_back(entry);
    }
    result.ok = true;
    return result;
}

ChecksumList::Result ChecksumList::read(const juce::File& list)
{
    Result result;
    const auto name = TextRules::escapeControlCharacters(list.getFileName());
    juce::MemoryBlock data;
    juce::int64 size = 0;
    switch (DDPSetFolder::readWhole(list, maxListBytes, data, &size))
    {
        case DDPSetFolder::Status::ok:
            return parse(name, data.getData(), data.getSize());
        case DDPSetFolder::Status::tooLarge:
            return parse(name, nullptr, (size_t) size);
        case DDPSetFolder::Status::notRegular:
            result.error = name + " is not a regular file, so it is not read as a checksum list.";
            return result;
        case DDPSetFolder::Status::missing:
        case DDPSetFolder::Status::unreadable:
            break;
    }
    result.error = "The checksum list " + name + " cannot be read.";
    return result;
}
