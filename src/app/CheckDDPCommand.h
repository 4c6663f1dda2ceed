#pragma once

#include <ostream>

#include <juce_core/juce_core.h>


// plindor --check-ddp <folder>: reads and verifies a DDP image set exactly as
// "Open DDP" does (DDPSetLoader) and prints, one tab-separated line each:
//   track index start length isrc title performer     (the header)
//   one line per PQ entry of the audio session, times mm:ss:ff of disc time
//   mcn <digits>                                       (empty digits when none)
//   leadout <mm:ss:ff>
//   checksum <OK|MISMATCH|MISSING|UNLISTED> <file>     one per file
// Exit 0 for a sound set (unlisted files and a missing list only warn on
// standard error), 1 for a damaged or refused one (the reason on standard
// error; the lines read so far are still printed when the set could be read).
class CheckDDPCommand
{
public:
    static int run(const juce::StringArray& arguments, std::ostream& out, std::ostream& err);
};
