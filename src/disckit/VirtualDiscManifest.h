#pragma once

#include <string>
#include <vector>

#include <juce_core/juce_core.h>

namespace disckit
{
// manifest.json of a disc written to a virtual recorder: what a real disc
// keeps in its sub-channel and its multi-session TOC, which a cue sheet
// cannot say (index points 2 and up, sessions).
class VirtualDiscManifest
{
public:
    struct Track
    {
        int number = 0;
        int start = 0, index1 = 0, end = 0;  // LBAs; end inclusive
        std::vector<int> indexes;            // absolute LBAs of index 2, 3, ...
        std::string isrc;
    };
    struct Session
    {
        int number = 0;
        bool audio = true;
        int start = 0, leadout = 0;
        bool closed = true;
        std::vector<Track> tracks;
    };

    std::vector<Session> sessions;
    std::string mcn;

    // False, with the reason in error, for text that is not a manifest or
    // whose numbers make no disc (addresses out of order or out of range).
    bool parse(const juce::String& json);
    bool load(const juce::File& file);
    juce::String error;

    // The track of the given number in any session, or null.
    const Track* findTrack(int number) const;

    static constexpr int maxBlocks = 100 * 60 * 75;  // no CD is longer than 100 minutes
};
}
