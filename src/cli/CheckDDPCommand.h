#pragma once

#include <ostream>

#include <juce_core/juce_core.h>


// plindor --check-ddp <folder>: reads and verifies a DDP image set exactly as
// "Open DDP" does (DDPSetLoader, the same project) and prints, one
// tab-separated line each:
//   track index start length isrc title performer     (the header)
//   one line per PQ entry of the audio session, times mm:ss:ff of disc time;
//   a track's ISRC on its first entry only, as the project keeps it
//   mcn <digits>                                       (empty digits when none)
//   leadout <mm:ss:ff>
//   checksum <OK|MISMATCH|MISSING|UNLISTED> <file>     one per file
// Control characters of the set's names and texts are printed escaped (\xHH).
// Exit 0 for a sound set (unlisted files, a missing list, an ISRC not in the
// form a master needs and the loader's other warnings go to standard error
// as "warning: " lines), 1 for a damaged or refused one (the reason on
// standard error; the lines read so far are still printed when the set could
// be read).
class CheckDDPCommand
{
public:
    static int run(const juce::StringArray& arguments, std::ostream& out, std::ostream& err);
};
