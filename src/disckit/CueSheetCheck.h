#pragma once

#include <string>
#include <vector>

#include <juce_core/juce_core.h>

namespace disckit
{
// Our own reading of a cue sheet before libcdio's cue driver sees it. Its
// parser (2.1.0) keeps track data in a table indexed by the track number
// and a "current track" that starts before the table, so a sheet whose
// first track is not 01, whose numbers jump or pass 99, or whose track
// lines come before a FILE line reads and writes outside the table; a FILE
// line without a name leaks its copy of the line, as do a second CATALOG
// and a second ISRC of a track. Only sheets of the shape the program
// writes, and the usual hand-made ones, pass:
//
//   - text without zero bytes or a byte order mark, at most maxBytes,
//     lines shorter than maxLineBytes, no carriage return but the one
//     before a line's end;
//   - exactly one FILE line, before the first TRACK, with a name in quotes
//     (not empty) and a file type;
//   - TRACK lines numbered 01, 02, ... without a gap, at most 99, each with a
//     known track type; at least one;
//   - INDEX nn mm:ss:ff (nn 00 to 99, ss < 60, ff < 75), ISRC (once), FLAGS
//     and PREGAP only inside a track;
//   - otherwise only CATALOG (13 digits, once, before the first TRACK),
//     CDTEXTFILE (with a name), REM and the CD-TEXT words libcdio knows
//     (TITLE, PERFORMER, ...).
//
// It reads each line as libcdio does: the sheet line by line through a
// buffer of 4096 bytes (a longer line reaches it as several lines, so a long
// REM line would hide the lines after its first 4095 bytes), words split at
// blanks, tabs, CR and LF, and quotes kept as part of a word everywhere but
// in the name of FILE and CDTEXTFILE and the text of a CD-TEXT word, which
// it takes from one character after the keyword up to the next quote or
// tab. Where that reading differs from ours the sheet is refused.
class CueSheetCheck
{
public:
    static constexpr int maxBytes = 64 * 1024;

    // A line of this many bytes (its newline counted) or more is refused.
    static constexpr int maxLineBytes = 4095;

    // A file the sheet names (FILE, CDTEXTFILE), which libcdio opens.
    struct NamedFile
    {
        int line = 0;
        std::string keyword;
        std::string name;
    };

    // Empty when the sheet may go to libcdio, else the reason, with its
    // line number ("line 2: TRACK 99 where TRACK 01 was due"). When it
    // passes, `tracks` (if given) receives the number of tracks libcdio
    // will find in it, and `files` (if given) the files it names. The text
    // alone: what the names lead to is checkFile's part.
    static std::string check(const std::string& text, int* tracks = nullptr,
                             std::vector<NamedFile>* files = nullptr);

    // The same for a file, which must be a regular file of its folder
    // (FolderFile): refused when missing, unreadable, too large, a pipe or a
    // device. Every file the sheet names must be a regular file inside the
    // same folder too (libcdio blocks on a pipe or a terminal named by
    // CDTEXTFILE, reading it), and FILE's data at most
    // VirtualDiscManifest::maxBlocks blocks (libcdio's lead-out overflows an
    // int near 2^31 blocks); else the reason names the line
    // (line 2: CDTEXTFILE "/dev/ptmx": outside the disc's folder). A
    // CD-TEXT file under minCDTextBytes is refused (libcdio refuses it too,
    // and then loses its open stream and the FILE line's name). So is the
    // data libcdio really reads (dataFileName) when it is no regular file
    // of the folder or longer than any CD; that reason names no line
    // ("disc.bin", the data libcdio reads for the sheet: ...).
    static std::string checkFile(const juce::File& cue, int* tracks = nullptr);

    // libcdio's cue driver reads a disc's data from the sheet's own name
    // with "cue" (or "CUE") changed into "bin" ("BIN"), whatever FILE names:
    // "disc.cue" gives "disc.bin". Empty for a name that ends otherwise,
    // which libcdio does not take for a cue sheet.
    static std::string dataFileName(const std::string& cueName);

    static constexpr int minCDTextBytes = 5;
};
} // namespace disckit
