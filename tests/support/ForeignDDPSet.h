#pragma once

#include <functional>
#include <string>
#include <vector>

#include <juce_core/juce_core.h>

// A DDP 2.00 image set as other writers make it, written byte by byte from
// the record layout (plain control files, no code of the program): tracks
// with their index points and ISRCs, an MCN, an optional CD-TEXT stream,
// names and letter case as chosen, the audio image with or without the 150
// frames of the first pre-gap. Every frame of the image begins with its own
// disc frame number (32-bit little-endian), so a reader's row can be checked
// against the frame it should play.
struct ForeignDDPSet
{
    struct Track
    {
        std::vector<int> indexFrames;   // disc frames of index 0 (optional, see hasIndex0), 1, 2...
        bool hasIndex0 = true;
        std::string isrc;
    };

    juce::File folder;
    std::string level = "DDP 2.00";
    std::string medium = "CD";
    std::string mcnInId, mcnInPQ;
    std::vector<Track> tracks;
    int leadOut = 0;                    // disc frame of the lead-out
    bool imageHoldsPregap = true;
    std::string dss = "00000000";       // DSS of the audio record
    std::string pre2 = "0150";          // PRE2 of the audio record
    std::string hours = "  ";           // hours field of the PQ entries
    std::string idName = "DDPID", msName = "DDPMS", pqName = "PQDESCR", imageName = "IMAGE.DAT";
    std::string imageNameInMS;          // empty: imageName
    std::string cdTextName;             // empty: no CD-TEXT stream
    juce::MemoryBlock cdText;
    bool writeLeadIn = true;

    // A data session after the audio (an Enhanced CD): its lead-in 11,400
    // frames after the audio lead-out, its track (the last audio track + 1)
    // with a pause of `dataGap` blocks 6,750 frames later, its ISO 9660
    // volume from index 1 on, its lead-out `dataLeadOutPastImage` blocks
    // after the image's end. The data image holds the pause and the volume.
    juce::MemoryBlock isoVolume;          // empty: no data session
    int dataGap = 150;
    int dataLeadOutPastImage = 0;
    std::string dataName = "IMAGE02.DAT";
    int dataLeadIn() const { return leadOut + 11400; }
    int dataTrackStart() const { return dataLeadIn() + 6750; }
    int dataBlocks() const { return dataGap + (int) (isoVolume.getSize() / 2048); }
    // A small ISO 9660 volume of genisoimage.
    static juce::MemoryBlock makeISO();

    explicit ForeignDDPSet(const juce::String& name);

    // Tracks of `frames` frames from 00:02:00, each with a 150-frame pause
    // before it (track 1's pause is the first pre-gap).
    void simpleTracks(int count, int frames);

    std::string pqRecord(const std::string& track, const std::string& index, int frame, const std::string& isrc,
                         const std::string& upc, const std::string& control = "01") const;
    std::string pqText() const;
    std::string msText() const;
    std::string idText() const;

    // Writes every file; afterwards the texts may be overwritten one by one.
    void write();
    void writeFile(const std::string& name, const std::string& bytes) const;

    int imageFirstFrame() const { return imageHoldsPregap ? 0 : 150; }

    // An MD5 list of md5sum over the named files (its own format), as "name".
    void md5sumList(const std::string& listName, const std::vector<std::string>& files, bool crlf = false) const;
};
