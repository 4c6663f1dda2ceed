#pragma once

#include <functional>
#include <string>
#include <vector>

#include "DiscToc.h"
#include "base/JobOutcome.h"

namespace disckit
{
// Finds the pregaps and index points of a session's audio tracks from the Q
// sub-channel: inside each track (from its index 1 to the next track's
// index 1) the Q position only ever moves forward, so every change of track
// or index is found by bisection with a few reads per change.
class SubchannelScan
{
public:
    struct Track
    {
        int number = 0;
        int start = 0;               // first block, index 0 when there is a pregap
        int index1 = 0;
        std::vector<int> indexes;    // absolute addresses of index 2, 3, ...
        int end = 0;                 // last block, inclusive
    };

    // The Q frame at a block; false when it cannot be read.
    std::function<bool(int lba, SubQ& q)> readQ;
    // Progress (the block just probed) and the question whether to go on;
    // both optional.
    std::function<void(int lba)> progress;
    std::function<bool()> keepGoing;

    // Scans the tracks of one session whose index-1 addresses the TOC gives
    // (ascending), ending at the session's lead-out. Track 1 starts at 0.
    JobOutcome scan(const std::vector<DiscToc::Track>& tocTracks, int leadout, std::vector<Track>& out);

    int failedLba = -1;

private:
    bool probe(int lba, int& key);
    bool bisect(int lo, int keyLo, int hi, int keyHi, std::vector<std::pair<int, int>>& changes);
    bool stopped = false;
};
}
