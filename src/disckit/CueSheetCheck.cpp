#include "CueSheetCheck.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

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
} // namespace

std::string CueSheetCheck::check(const std::string& text)
{
    if (text.size() > (size_t) maxBytes)
        return "larger than " + std::to_string(maxBytes) + " bytes";
    if (text.find('\0') != std::string::npos)
        return "holds a zero byte";

    int lineNumber = 0;
    int files = 0, track = 0;
    std::vector<std::string> words;
    std::vector<bool> quoted;
    size_t from = 0;
    while (from <= text.size())
    {
        auto end = text.find('\n', from);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(from, end - from);
        from = end + 1;
        ++lineNumber;
        if (! line.empty() && line.back() == '\r')
            line.pop_back();
        if (lineNumber == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3);   // a UTF-8 byte order mark

        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        if (! splitLine(line, words, quoted))
            return where + "a quote that is not closed";
        if (words.empty())
            continue;
        const std::string& key = words[0];
        if (quoted[0])
            return where + "a quoted text where a keyword was due";

        if (key == "REM")
            continue;
        if (key == "FILE")
        {
            if (++files > 1)
                return where + "a second FILE line";
            if (track > 0)
                return where + "FILE after the first TRACK";
            if (words.size() != 3 || ! realName(words[1])
                || ! oneOf(words[2], { "BINARY", "MOTOROLA", "AIFF", "WAVE", "MP3" }))
                return where + "FILE needs a name and a file type";
            continue;
        }
        if (key == "TRACK")
        {
            if (files == 0)
                return where + "TRACK before the FILE line";
            if (words.size() != 3 || words[1].size() > 2 || ! allDigits(words[1]))
                return where + "TRACK needs a number and a track type";
            const int number = std::stoi(words[1]);
            if (number != track + 1 || number > 99)
            {
                char due[8];
                std::snprintf(due, sizeof due, "%02d", track + 1);
                return where + "TRACK " + words[1] + " where TRACK " + due + " was due";
            }
            if (! oneOf(words[2], { "AUDIO", "CDG", "MODE1/2048", "MODE1/2352", "MODE2/2336", "MODE2/2352",
                                    "CDI/2336", "CDI/2352" }))
                return where + "an unknown track type";
            track = number;
            continue;
        }
        if (oneOf(key, { "INDEX", "ISRC", "FLAGS", "PREGAP", "POSTGAP" }) && track == 0)
            return where + key + " before the first TRACK";
        if (key == "INDEX")
        {
            if (words.size() != 3 || words[1].size() > 2 || ! allDigits(words[1]) || ! msf(words[2]))
                return where + "INDEX needs a number 00 to 99 and mm:ss:ff";
            continue;
        }
        if (key == "PREGAP" || key == "POSTGAP")
        {
            if (words.size() != 2 || ! msf(words[1]))
                return where + key + " needs mm:ss:ff";
            continue;
        }
        if (key == "ISRC" || key == "CATALOG")
        {
            if (words.size() != 2 || words[1].empty())
                return where + key + " needs one code";
            continue;
        }
        if (key == "CDTEXTFILE")
        {
            if (words.size() != 2 || ! realName(words[1]))
                return where + "CDTEXTFILE needs a name";
            continue;
        }
        if (key == "FLAGS")
        {
            if (words.size() < 2)
                return where + "FLAGS needs a flag";
            for (size_t i = 1; i < words.size(); ++i)
                if (quoted[i] || ! oneOf(words[i], { "DCP", "4CH", "PRE", "SCMS" }))
                    return where + "an unknown flag";
            continue;
        }
        if (oneOf(key, { "TITLE", "PERFORMER", "SONGWRITER", "COMPOSER", "ARRANGER", "MESSAGE", "DISC_ID",
                         "GENRE", "TOC_INFO1", "TOC_INFO2", "UPC_EAN", "SIZE_INFO" }))
        {
            if (words.size() != 2)
                return where + key + " needs one text";
            continue;
        }
        return where + "an unknown keyword";
    }
    if (files == 0)
        return "no FILE line";
    if (track == 0)
        return "no TRACK line";
    return {};
}

std::string CueSheetCheck::checkFile(const juce::File& cue)
{
    if (! cue.existsAsFile())
        return "missing";
    if (cue.getSize() > maxBytes)
        return "larger than " + std::to_string(maxBytes) + " bytes";
    juce::MemoryBlock data;
    if (! cue.loadFileAsData(data))
        return "cannot be read";
    return check(std::string(static_cast<const char*>(data.getData()), data.getSize()));
}
} // namespace disckit
