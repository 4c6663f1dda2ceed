#pragma once

#include <string>
#include <vector>

#include <juce_core/juce_core.h>

// A virtual recorder folder holding a disc made without the program's own
// writer: disc.bin with made-up audio, a single-file cue sheet with CATALOG,
// ISRC and INDEX lines, disc.cdt with the CD-TEXT packs that libburn builds
// from a v07t sheet, manifest.json with index points 2+ and sessions, and
// drive.json for a pressed CD ("cd-rom", closed).
class ScriptedDisc
{
public:
    struct Track
    {
        int pregap = 0;                // blocks stored before index 1 (INDEX 00)
        int length = 300;              // blocks from index 1 to the track's end
        std::vector<int> indexes;      // index points 2.. as blocks after index 1
        std::string isrc;
        std::string title, performer;  // bytes of the sheet (ISO 8859-1)
    };

    std::vector<Track> tracks;
    std::string mcn;
    std::string albumTitle, albumPerformer;
    bool cdText = true;
    int dataSessionBlocks = 0;         // > 0: an Enhanced CD with a data session
    juce::var driveExtras;             // more drive.json keys (faults, readKBps)

    // Writes the folder; false (with a gtest failure) when a step fails.
    bool write(const juce::File& folder);

    // The sample bytes of a block, the same for every disc.
    static void blockAudio(int lba, unsigned char* out);

    // Where the scripted layout puts things.
    int index1Of(size_t track) const;
    int startOf(size_t track) const;
    int endOf(size_t track) const;     // exclusive
    int leadout() const { return endOf(tracks.size() - 1); }
};
