#pragma once

#include <string>

#include <juce_core/juce_core.h>

namespace disckit
{
// Our own reading of a cue sheet before libcdio's cue driver sees it. Its
// parser (2.1.0) keeps track data in a table indexed by the track number
// and a "current track" that starts before the table, so a sheet whose
// first track is not 01, whose numbers jump or pass 99, or whose track
// lines come before a FILE line reads and writes outside the table; a FILE
// line without a name leaks its copy of the line. Only sheets of the shape
// the program writes, and the usual hand-made ones, pass:
//
//   - text without zero bytes, at most maxBytes;
//   - exactly one FILE line, before the first TRACK, with a name (in quotes,
//     not empty, or one word) and a file type;
//   - TRACK lines numbered 01, 02, ... without a gap, at most 99, each with a
//     known track type; at least one;
//   - INDEX nn mm:ss:ff (nn 00 to 99, ss < 60, ff < 75), ISRC, FLAGS,
//     PREGAP and POSTGAP only inside a track;
//   - otherwise only CATALOG, CDTEXTFILE (with a name), REM and the CD-TEXT
//     words (TITLE, PERFORMER, ...).
class CueSheetCheck
{
public:
    static constexpr int maxBytes = 64 * 1024;

    // Empty when the sheet may go to libcdio, else the reason, with its
    // line number ("line 2: TRACK 99 where TRACK 01 was due").
    static std::string check(const std::string& text);

    // The same for a file: refused when missing, unreadable or too large.
    static std::string checkFile(const juce::File& cue);
};
} // namespace disckit
