#include "ChecksumList.h"

#include <sys/stat.h>

namespace
{
bool isHex(const juce::String& s, int digits)
{
    return s.length() == digits && s.containsOnly("0123456789abcdefABCDEF");
}

// A list's name for a file must stay inside the set's folder.
bool isPlainName(const juce::String& name)
{
    if (name.isEmpty() || name == "." || name == ".." || name.containsAnyOf("/\\"))
        return false;
    for (auto c : name)
        if (c < 0x20 || c == 0x7f)
            return false;
    return true;
}

// A line's text: UTF-8 when its bytes are valid UTF-8, else ISO 8859-1 (the
// lists of older Windows tools), so no byte is ever read as part of a longer
// sequence than the line holds.
juce::String lineText(const char* bytes, size_t length)
{
    if (juce::CharPointer_UTF8::isValidString(bytes, (int) length))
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
        const auto line = lineText(bytes + at, stop - at);
        at = end + 1;

        const auto trimmed = line.trim();
        if (trimmed.isEmpty() || trimmed.startsWithChar(';') || trimmed.startsWithChar('#'))
            continue;
        if ((int) result.entries.size() >= maxEntries)
        {
            result.entries.clear();
            result.error = "The checksum list " + listName + " names more than " + juce::String(maxEntries)
                         + " files, far more than a DDP image set holds.";
            return result;
        }

        Entry entry;
        entry.line = lineNumber;
        juce::String name;
        if (line.length() > 34 && isHex(line.substring(0, 32), 32)
            && (line.substring(32, 34) == " *" || line.substring(32, 34) == "  "))
        {
            entry.kind = Kind::md5;
            entry.digest = line.substring(0, 32);
            name = line.substring(34);
        }
        else if (line.startsWith("MD5 (") && line.contains(") = ")
                 && isHex(line.fromLastOccurrenceOf(") = ", false, false).trim(), 32))
        {
            entry.kind = Kind::md5;
            entry.digest = line.fromLastOccurrenceOf(") = ", false, false).trim();
            name = line.substring(5).upToLastOccurrenceOf(") = ", false, false);
        }
        else
        {
            const auto lastBlank = trimmed.lastIndexOfAnyOf(" \t");
            const auto firstBlank = trimmed.indexOfAnyOf(" \t");
            if (lastBlank > 0 && isHex(trimmed.substring(lastBlank + 1), 8))
            {
                entry.kind = Kind::crc32;
                entry.digest = trimmed.substring(lastBlank + 1);
                name = trimmed.substring(0, lastBlank).trimEnd();
            }
            else if (firstBlank > 0 && isHex(trimmed.substring(0, firstBlank), 8))
            {
                entry.kind = Kind::crc32;
                entry.digest = trimmed.substring(0, firstBlank);
                name = trimmed.substring(firstBlank + 1).trimStart();
            }
            else
            {
                result.error = lineError(listName, lineNumber, "is neither an MD5 nor a CRC32 checksum line.");
                return result;
            }
        }
        if (name.startsWith("./"))
            name = name.substring(2);
        if (! isPlainName(name))
        {
            result.error = lineError(listName, lineNumber, "names \"" + name
                                     + "\", which is not a file of the set's folder.");
            return result;
        }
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
    struct stat st {};
    if (::stat(list.getFullPathName().toRawUTF8(), &st) != 0)
    {
        result.error = "The checksum list " + list.getFileName() + " cannot be read.";
        return result;
    }
    if (! S_ISREG(st.st_mode))
    {
        result.error = list.getFileName() + " is not a regular file, so it is not read as a checksum list.";
        return result;
    }
    if ((juce::int64) st.st_size > maxListBytes)
        return parse(list.getFileName(), nullptr, (size_t) st.st_size);
    juce::MemoryBlock data;
    if (! list.loadFileAsData(data))
    {
        result.error = "The checksum list " + list.getFileName() + " cannot be read.";
        return result;
    }
    return parse(list.getFileName(), data.getData(), data.getSize());
}
