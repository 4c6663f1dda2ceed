#pragma once

#include <string>
#include <vector>

namespace disckit
{
// The table of contents of a disc as a reader sees it: its sessions and, for
// each track, where its index 1 lies. Addresses are LBAs (LBA 0 = 00:02:00).
struct DiscToc
{
    struct Track
    {
        int number = 0;
        int session = 1;
        int start = 0;   // index 1
        bool audio = true;
    };
    struct Session
    {
        int number = 1;
        int firstTrack = 1, lastTrack = 0;
        int leadout = 0;  // first address of the session's lead-out
        bool closed = true;
    };

    std::vector<Session> sessions;
    std::vector<Track> tracks;

    const Session* session(int number) const
    {
        for (const auto& s : sessions)
            if (s.number == number)
                return &s;
        return nullptr;
    }
    const Track* track(int number) const
    {
        for (const auto& t : tracks)
            if (t.number == number)
                return &t;
        return nullptr;
    }
};

// One position frame of the Q sub-channel (ADR 1): track and index of the
// block, and the block's own absolute address as the frame states it.
struct SubQ
{
    int track = 0;
    int index = 0;
    int lba = 0;
};
}
