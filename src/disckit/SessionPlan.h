#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace disckit
{
class ICDSession;

// One audio session as the recorders write it. Addresses are LBAs; LBA 0 is
// the first block of the audio input (track 1's 150-block pregap lies before
// it and is written by the recorder as silence).
struct PlannedTrack
{
    int number = 1;
    int start = 0;               // first block, pregap included
    int index1 = 0;
    std::vector<int> indexes;    // index 2, 3, ... as absolute LBAs
    int end = 0;                 // last block, inclusive
    std::string isrc;            // 12 characters or empty
};

struct SessionPlan
{
    std::vector<PlannedTrack> tracks;
    std::string mcn;             // 13 digits or empty
    std::vector<uint8_t> cdText; // lead-in packs, or empty
    // The CD-TEXT items behind the packs, by (pack type, track), in the
    // packs' code page; for files that describe the disc in words.
    std::map<std::pair<int, int>, std::string> cdTextItems;
    int cdTextLanguage = 9;
    std::string inputPath;       // the WAV
    uint64_t inputOffset = 0;    // of its PCM data
    bool closeDisc = true;

    int blocks() const { return tracks.empty() ? 0 : tracks.back().end + 1; }

    // Reads and checks a layout: an audio session of 1 to 99 tracks, track 1
    // starting at 0, each track starting right after the one before, index 1
    // inside its track, further index points ascending after index 1 and
    // inside the track, valid ISRCs and MCN. ErrorNone, ErrorLayout,
    // ErrorISRC or ErrorMCN, with the reason in `why`.
    static int fromLayout(ICDSession* layout, SessionPlan& plan, std::string& why);
};
} // namespace disckit
