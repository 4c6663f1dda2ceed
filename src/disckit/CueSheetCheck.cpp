#include "CueSheetCheck.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "FolderFile.h"
#include "KitTypes.h"
#include "VirtualDiscManifest.h"

namespace disckit
{
namespace
{
bool isSpace(char c) { return c == ' ' || c == '\t'; }

bool allDigits(const std::string& s)
{
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The words of a line; a word in double quotes may hold blanks. False for a
// quote that is not closed, or that does not stand apart from its
// neighbours.
bool splitLine(const std::string& line, std::vector<std::string>& words, std::vector<bool>& quoted)
{
    words.clear();
    quoted.clear();
    size_t at = 0;
    while (true)
    {
        while (at < line.size() && isSpace(line[at]))
            ++at;
        if (at >= line.size())
            return true;
        if (line[at] == '"')
        {
            const auto end = line.find('"', at + 1);
            if (end == std::string::npos || (end + 1 < line.size() && ! isSpace(line[end + 1])))
                return false;
            words.push_back(line.substr(at + 1, end - at - 1));
            quoted.push_back(true);
            at = end + 1;
        }
        else
        {
            const auto from = at;
            while (at < line.size() && ! isSpace(line[at]))
            {
                if (line[at] == '"')
                    return false;
                ++at;
            }
            words.push_back(line.substr(from, at - from));
            quoted.push_back(false);
        }
    }
}

// A file name as a FILE or CDTEXTFILE line gives it: a quoted name that is
// not empty and not blank, or a plain word that is more than punctuation.
bool realName(const std::string& name)
{
    for (char c : name)
        if (((unsigned char) c >= 0x80) || std::isalnum((unsigned char) c) != 0)
            return true;
    return false;
}

// The text libcdio takes after the keyword of a FILE, CDTEXTFILE or CD-TEXT
// line: strtok cut the keyword off at the one blank or tab after it, and the
// next call, whose separators are the quote, tab, CR and LF (not the blank),
// skips those and reads up to the next one. Our line has no CR or LF left.
std::string libcdioText(const std::string& line)
{
    const auto key = line.find_first_not_of(" \t");
    const auto cut = line.find_first_of(" \t", key);
    if (cut == std::string::npos)
        return {};
    const auto from = line.find_first_not_of("\"\t", cut + 1);
    if (from == std::string::npos)
        return {};
    const auto to = line.find_first_of("\"\t", from);
    return line.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

bool msf(const std::string& s)
{
    if (s.size() != 8 || s[2] != ':' || s[5] != ':')
        return false;
    const std::string m = s.substr(0, 2), sec = s.substr(3, 2), f = s.substr(6, 2);
    return allDigits(m) && allDigits(sec) && allDigits(f) && std::stoi(sec) < 60 && std::stoi(f) < 75;
}

bool oneOf(const std::string& word, std::initializer_list<const char*> list)
{
    for (const char* w : list)
        if (word == w)
            return true;
    return false;
}

// What the lines before say about the ones after.
struct SheetState
{
    int fileLines = 0, track = 0, catalogs = 0, isrcs = 0;
    std::vector<CueSheetCheck::NamedFile> named;
};

// A raw line as libcdio reads it, before its words: the fault, or empty. A
// CR before the line's end is taken off.
std::string rawLineFault(std::string& line, bool newline, int lineNumber)
{
    const int maxLineBytes = CueSheetCheck::maxLineBytes;
    // libcdio reads the sheet with fgets into 4096 bytes: a longer line
    // reaches it in pieces, each read as a line of its own.
    if (line.size() + (newline ? 1 : 0) >= (size_t) maxLineBytes)
        return "longer than " + std::to_string(maxLineBytes - 1) + " bytes";
    // It stops reading a line at a zero byte.
    if (line.find('\0') != std::string::npos)
        return "a zero byte";
    // A CR is a blank to libcdio, wherever it stands; we allow it only
    // as a line's end (CRLF).
    if (! line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.find('\r') != std::string::npos)
        return "a carriage return inside the line";
    // libcdio takes a byte order mark for a part of the first word.
    if (lineNumber == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return "a byte order mark";
    return {};
}

// FILE, CDTEXTFILE and the CD-TEXT words: libcdio reads their name or text
// its own way (see libcdioText); the fault when it does not come out as ours.
std::string readOtherwise(const std::string& line, const std::string& key, const std::string& ours, bool text)
{
    if (libcdioText(line) == ours)
        return {};
    return "libcdio reads the " + key + (text ? " text" : " name") + " otherwise (write it in quotes, one blank after "
           + key + ")";
}

std::string fileLineFault(SheetState& s, const std::string& line, const std::vector<std::string>& words, int lineNumber)
{
    if (++s.fileLines > 1)
        return "a second FILE line";
    if (s.track > 0)
        return "FILE after the first TRACK";
    if (words.size() != 3 || ! realName(words[1]) || ! oneOf(words[2], { "BINARY", "MOTOROLA", "AIFF", "WAVE", "MP3" }))
        return "FILE needs a name and a file type";
    if (auto fault = readOtherwise(line, words[0], words[1], false); ! fault.empty())
        return fault;
    s.named.push_back({ lineNumber, words[0], words[1] });
    return {};
}

std::string trackLineFault(SheetState& s, const std::vector<std::string>& words)
{
    if (s.fileLines == 0)
        return "TRACK before the FILE line";
    if (words.size() != 3 || words[1].size() > 2 || ! allDigits(words[1]))
        return "TRACK needs a number and a track type";
    const int number = std::stoi(words[1]);
    if (number != s.track + 1 || number > 99)
    {
        char due[16];
        std::snprintf(due, sizeof due, "%02d", s.track + 1);
        return "TRACK " + words[1] + " where TRACK " + due + " was due";
    }
    if (! oneOf(words[2], { "AUDIO", "MODE1/2048", "MODE1/2352", "MODE2/2336", "MODE2/2352" }))
        return "an unknown track type";
    s.track = number;
    s.isrcs = 0;
    return {};
}

// The lines that belong to a track: INDEX, PREGAP, ISRC and FLAGS.
std::string trackPartFault(SheetState& s, const std::vector<std::string>& words)
{
    const std::string& key = words[0];
    if (s.track == 0)
        return key + " before the first TRACK";
    if (key == "INDEX")
    {
        if (words.size() != 3 || words[1].size() > 2 || ! allDigits(words[1]) || ! msf(words[2]))
            return "INDEX needs a number 00 to 99 and mm:ss:ff";
    }
    else if (key == "PREGAP")
    {
        if (words.size() != 2 || ! msf(words[1]))
            return key + " needs mm:ss:ff";
    }
    else if (key == "ISRC")
    {
        if (words.size() != 2 || words[1].empty())
            return key + " needs one code";
        if (++s.isrcs > 1)
            return "a second ISRC for TRACK " + std::to_string(s.track);
    }
    else
    {
        if (words.size() < 2)
            return "FLAGS needs a flag";
        for (size_t i = 1; i < words.size(); ++i)
            if (! oneOf(words[i], { "DCP", "4CH", "PRE", "SCMS" }))
                return "an unknown flag";
    }
    return {};
}

std::string catalogLineFault(SheetState& s, const std::vector<std::string>& words)
{
    if (words.size() != 2 || words[1].size() != 13 || ! allDigits(words[1]))
        return "CATALOG needs a number of 13 digits";
    if (s.track > 0)
        return "CATALOG after the first TRACK";
    if (++s.catalogs > 1)
        return "a second CATALOG line";
    return {};
}

// The fault of a line with a keyword other than REM, or empty.
std::string keywordLineFault(SheetState& s, const std::string& line, const std::vector<std::string>& words,
                             int lineNumber)
{
    const std::string& key = words[0];
    // In lines other than FILE, CDTEXTFILE and the CD-TEXT words libcdio
    // keeps a quote as a part of the word.
    if (oneOf(key, { "CATALOG", "TRACK", "INDEX", "ISRC", "FLAGS", "PREGAP" }) && line.find('"') != std::string::npos)
        return "a quote, which libcdio reads as a part of the word";
    if (key == "FILE")
        return fileLineFault(s, line, words, lineNumber);
    if (key == "TRACK")
        return trackLineFault(s, words);
    if (oneOf(key, { "INDEX", "ISRC", "FLAGS", "PREGAP" }))
        return trackPartFault(s, words);
    if (key == "CATALOG")
        return catalogLineFault(s, words);
    if (key == "CDTEXTFILE")
    {
        if (words.size() != 2 || ! realName(words[1]))
            return "CDTEXTFILE needs a name";
        if (auto fault = readOtherwise(line, key, words[1], false); ! fault.empty())
            return fault;
        s.named.push_back({ lineNumber, key, words[1] });
        return {};
    }
    if (oneOf(key, { "TITLE", "PERFORMER", "SONGWRITER", "COMPOSER", "ARRANGER", "MESSAGE", "DISC_ID", "GENRE",
                     "UPC_EAN" }))
    {
        if (words.size() != 2)
            return key + " needs one text";
        return readOtherwise(line, key, words[1], true);
    }
    if (key == "POSTGAP")
        return "POSTGAP, which libcdio does not read";
    return "an unknown keyword";
}
} // namespace

std::string CueSheetCheck::check(const std::string& text, int* tracks, std::vector<NamedFile>* files)
{
    if (text.size() > (size_t) maxBytes)
        return "larger than " + std::to_string(maxBytes) + " bytes";

    int lineNumber = 0;
    SheetState state;
    std::vector<std::string> words;
    std::vector<bool> quoted;
    size_t from = 0;
    while (from <= text.size())
    {
        auto end = text.find('\n', from);
        const bool newline = end != std::string::npos;
        if (! newline)
            end = text.size();
        std::string line = text.substr(from, end - from);
        from = end + 1;
        ++lineNumber;
        const std::string where = "line " + std::to_string(lineNumber) + ": ";

        if (auto fault = rawLineFault(line, newline, lineNumber); ! fault.empty())
            return where + fault;
        if (! splitLine(line, words, quoted))
            return where + "a quote that is not closed";
        if (words.empty())
            continue;
        if (quoted[0])
            return where + "a quoted text where a keyword was due";
        if (words[0] == "REM")
            continue;
        if (auto fault = keywordLineFault(state, line, words, lineNumber); ! fault.empty())
            return where + fault;
    }
    if (state.fileLines == 0)
        return "no FILE line";
    if (state.track == 0)
        return "no TRACK line";
    if (tracks != nullptr)
        *tracks = state.track;
    if (files != nullptr)
        *files = std::move(state.named);
    return {};
}

std::string CueSheetCheck::dataFileName(const std::string& cueName)
{
    if (cueName.size() <= 3)
        return {};
    const auto stem = cueName.substr(0, cueName.size() - 3);
    const auto end = cueName.substr(cueName.size() - 3);
    if (end == "cue")
        return stem + "bin";
    if (end == "CUE")
        return stem + "BIN";
    return {};
}

std::string CueSheetCheck::checkFile(const juce::File& cue, int* tracks)
{
    const auto folder = cue.getParentDirectory();
    juce::MemoryBlock data;
    const auto status = FolderFile::read(folder, cue.getFileName().toStdString(), maxBytes, data);
    if (status == FolderFile::Status::tooLarge)
        return "larger than " + std::to_string(maxBytes) + " bytes";
    if (status != FolderFile::Status::ok)
        return FolderFile::describe(status);
    int counted = 0;
    std::vector<NamedFile> files;
    auto reason = check(std::string(static_cast<const char*>(data.getData()), data.getSize()), &counted, &files);
    if (! reason.empty())
        return reason;

    // libcdio opens what CDTEXTFILE names itself, relative to the sheet's
    // folder: a pipe or a terminal (CDTEXTFILE "/dev/ptmx") blocks its read
    // for good, and a CD-TEXT file it cannot open, or one under 5 bytes,
    // leaks its stream and the FILE line's name. FILE's name it only keeps;
    // the data comes from dataFileName's file, checked below. All of them
    // are held to the same rules.
    const juce::int64 maxDataBytes = (juce::int64) VirtualDiscManifest::maxBlocks * blockBytes;
    const auto tooLong = "more than " + std::to_string(VirtualDiscManifest::maxBlocks) + " blocks, longer than any CD";
    for (const auto& f : files)
    {
        const std::string where = "line " + std::to_string(f.line) + ": " + f.keyword + " \"" + f.name + "\": ";
        juce::int64 bytes = 0;
        const auto found = FolderFile::size(folder, f.name, bytes);
        if (found != FolderFile::Status::ok)
            return where + FolderFile::describe(found);
        if (f.keyword == "FILE" && bytes > maxDataBytes)
            return where + tooLong;
        if (f.keyword == "CDTEXTFILE" && bytes < minCDTextBytes)
            return where + std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes") + ", shorter than any CD-TEXT file";
    }
    const auto dataName = dataFileName(cue.getFileName().toStdString());
    if (! dataName.empty())
    {
        const std::string where = "\"" + dataName + "\", the data libcdio reads for the sheet: ";
        juce::int64 bytes = 0;
        const auto found = FolderFile::size(folder, dataName, bytes);
        if (found != FolderFile::Status::ok)
            return where + FolderFile::describe(found);
        if (bytes > maxDataBytes)
            return where + tooLong;
    }
    if (tracks != nullptr)
        *tracks = counted;
    return {};
}
} // namespace disckit
