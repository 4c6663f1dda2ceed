#pragma once

#include <optional>
#include <vector>

#include <juce_core/juce_core.h>

#include "TrackLevels.h"
#include "model/CDDuration.h"
#include "model/TrackSource.h"

class CDItem;

// What a PQ sheet says about a finished master, as plain values: the header,
// one entry per PQ entry of the set (every index point of every track, the
// index 0 pre-gaps included), the levels of the tracks and of the whole disc,
// the files of the set with their checksums and the CD-TEXT blocks it holds.
// It is built from the project as the set was read back, so every entry lies
// where the delivered PQ descriptor puts it; the writer only lays it out.
class PQSheet
{
public:
    struct Entry
    {
        int track = 0;
        int index = 0;
        CDDuration start;      // disc time
        CDDuration length;     // up to the next entry or the lead-out
        bool dataSession = false;
        juce::String isrc;
        // The track's pause and texts, on the row that starts the track (index 1).
        bool startsTrack = false;
        CDDuration pause;
        juce::String title, performer, songwriter, composer, arranger, message;
    };

    // The levels of a track or of the disc; `measured` is false until they are.
    struct Levels
    {
        bool measured = false;
        double integratedLUFS = 0;      // -inf for silence
        double loudnessRangeLU = 0;
        double samplePeakDBFS = 0;      // -inf for silence
        double truePeakDBTP = 0;        // -inf for silence
        juce::int64 fullScaleSamples = 0;

        // True peak above 0 dBTP or samples at full scale: overs a player's
        // converter can turn into distortion.
        bool isOver() const { return measured && (truePeakDBTP > 0.0 || fullScaleSamples > 0); }
    };

    struct SetFile
    {
        juce::String name;
        juce::int64 size = -1;   // -1 when the file is not there
        juce::String md5;        // as the checksum list gives it; empty when no list names it
                                 // ("crc32 <digits>" from a CRC32 list)
    };

    // As DDPSetSummary names the blocks.
    struct TextBlock
    {
        int number = 0;
        juce::String language;
        juce::String characterCode;
    };

    juce::String albumTitle, albumPerformer;
    juce::String mcn;            // empty: none
    int trackCount = 0;
    CDDuration playingTime;      // track 1 index 1 to the lead-out
    CDDuration leadOutStart;
    juce::Time setTime;          // of the set's files; 0 when there are none
    juce::String program;        // the program's name and version

    std::vector<Entry> entries;
    std::vector<Levels> trackLevels;   // [t - 1] for track t
    // [t - 1] for track t: the format of the track's source and what its
    // conversion to 44.1 kHz 16 bits lost (an empty file name: not known).
    std::vector<TrackSource> trackSources;
    Levels discLevels;
    std::vector<SetFile> files;
    juce::String checksumListName;     // empty when the set has none
    std::vector<TextBlock> textBlocks;

    // The entries of the project's PQ descriptor, its header and texts.
    // `setFolder` (may be File()) gives the files, the checksum list and the
    // CD-TEXT blocks (from the CD-TEXT stream the project keeps from its set,
    // else from the folder's CDTEXT.BIN), all read through DDPSetFolder and
    // ChecksumList as a set is read everywhere. Levels stay unmeasured.
    static PQSheet fromProject(const CDItem& project, const juce::File& setFolder, const juce::String& program);

    // The levels LevelMeter measured, by their track numbers.
    void applyLevels(const std::vector<TrackLevels>& tracks, const TrackLevels& disc);
    static Levels levelsOf(const TrackLevels& measured);

    // Whether any track is over, and the tracks that are: measured overs,
    // or samples its conversion clipped or found not to be numbers.
    bool hasOvers() const;
    bool isTrackOver(int track) const;
    // The track's source, or an empty one.
    const TrackSource& sourceOf(int track) const;

    // "<Album Title> PQ.pdf", or "PQ Sheet.pdf" without an album title; the
    // characters a file name cannot hold are left out.
    static juce::String defaultFileName(const juce::String& albumTitle);

    // The text of the header's MCN field: the number, or "none".
    juce::String mcnText() const { return mcn.isEmpty() ? juce::String("none") : mcn; }

    // "-12.3" with one decimal, "-inf" for silence.
    static juce::String decibels(double value);

private:
    void readSetFolder(const juce::File& folder, const juce::MemoryBlock& setCDText);
    void readSources(const CDItem& project);
};
