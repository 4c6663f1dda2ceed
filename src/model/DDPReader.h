#pragma once

#include <vector>

#include <juce_cryptography/juce_cryptography.h>

#include "IndexItem.h"

// Reads a DDP 1.00, 1.01 or 2.00 image set into rows that refer to the set's
// own image files. Two kinds of set:
// - the program's own working folders, whose control files are enciphered
//   with the run cipher (read(folder, cipher));
// - sets of other writers (Options::cipher null): plain control files; any
//   stream file name DDPMS gives, found in any case of letters; the PQ
//   descriptor and CD-TEXT stream under the names DDPMS gives; an audio image
//   with or without the 150 frames of the first pre-gap (DDPMS's start and
//   pre-gap fields and the image's length say which); index 0 pre-gaps of any
//   length, up to 99 indexes a track, ISRCs, the MCN.
// What is not a Red Book audio CD is refused with a message saying what it
// is (a DVD set, a data-only CD, PQ entries past the end of the image or
// after the lead-out, tracks out of order or without an index 1, times that
// are not disc times, an image that begins after its track, a data session
// the program cannot deliver or whose ISO 9660 volume is not where its track
// begins). A set of another writer gives "no ISRC" as twelve zeros, and a
// track's ISRC on any of its entries: the rows and entries carry it once, on
// the track's first (the pregap row for track 1). Reading a set reads its
// control files only, never its audio, through DDPSetFolder (regular files
// only, sizes checked first). Text of the set in a message has its control
// characters escaped.
// Knows nothing of windows: the messages it would show come back in order,
// at most one error and always last.
class DDPReader
{
public:
    struct Message
    {
        bool isError = false;
        juce::String text;
    };

    // One PQ entry of the audio session as the set gives it (disc time).
    struct PQPoint
    {
        int track = 0;
        int index = 0;
        CDDuration time;
        juce::String isrc;
    };

    struct Result
    {
        bool ok = false;
        std::vector<Message> messages;

        IndexItemList items;        // audio rows in disc order (the fixed pregap row not included)
        IndexItemList dataItems;    // data-session rows
        juce::String mcn;
        juce::String pregapISRC;
        bool hasDataSession = false;
        CDDuration leadOutLength;   // data session only: audio lead-out to data lead-in
        CDDuration dataLeadInLength;
        juce::File cdTextFile;      // when DDPMS names one

        // What the set says of itself, for summaries and the command line.
        juce::String level;                 // "DDP 1.00", "DDP 1.01" or "DDP 2.00"
        std::vector<PQPoint> audioEntries;  // every audio track/index entry in disc order
        CDDuration audioLeadOut;            // disc time of the audio lead-out
        juce::StringArray setFiles;         // names in the folder: DDPID, DDPMS, PQ, CD-TEXT, images
        juce::File audioImage;              // the (first) audio image
        int imageStartFrame = 0;            // disc frame of the audio image's first byte (0 or 150 mostly)

        juce::String errorText() const;
    };

    struct Options
    {
        // Null: plain control files (a set from another writer).
        const juce::BlowFish* cipher = nullptr;
        // A stream file whose length differs from DDPMS: error, else warning.
        bool lengthMismatchIsError = true;
    };

    // Every readable set was enciphered by this run, so a stream whose file
    // does not have the length DDPMS gives is an error by default.
    static Result read(const juce::File& folder, const juce::BlowFish& cipher, bool lengthMismatchIsError = true);

    static Result read(const juce::File& folder, const Options& options);

    // Upper bounds that keep every table of the reader small.
    static constexpr int maxImageStreams = 100;
    static constexpr juce::int64 maxControlFileSize = 4 * 1024 * 1024;
    // No CD holds more than 100 minutes: the largest length or start, in
    // blocks, of an image stream.
    static constexpr int maxDiscFrames = 100 * CDDuration::framesPerMinute;
};
