#pragma once

#include <vector>

#include <juce_core/juce_core.h>

class CDItem;

// The session layout of a copied disc as plain values, and the rules that
// turn it into the project's rows: the check that refuses a layout the rows
// cannot stand for, the rows themselves, the codes read from the disc, and
// the trimming of the rows to the audio a stopped copy wrote.
class CopyLayout
{
public:
    // One track as the copy uses it: addresses in blocks (= frames of the
    // copied WAV file), end exclusive, index points 2.. as offsets from
    // index 1 in list order.
    struct Track
    {
        int start = 0, index1 = 0, end = 0;
        std::vector<int> offsets;
        juce::String isrc;
    };

    // An ISRC as the disc gives it: upper case, trimmed, at most 12
    // characters; all zeros is no ISRC.
    static juce::String cleanISRC(const juce::String& fromDisc);
    // An MCN as the disc gives it: trimmed, at most 13 characters, digits
    // only; all zeros (or anything else) is no MCN.
    static juce::String cleanMCN(const juce::String& fromDisc);

    // Why track `number` (1-based) cannot be copied after `previous` (null
    // for the first track) on a disc whose lead-out is at `leadOut` (below 0
    // when unknown); empty when it can.
    static juce::String checkTrack(const Track* previous, const Track& track, int number, int leadOut);
    // The first problem of the whole list; empty when there is none.
    static juce::String check(const std::vector<Track>& tracks, int leadOut);

    // Appends one row per pause, track start and index point to the
    // project, all playing `fileName` in `folder`; track 1's ISRC goes to
    // the pregap row.
    static void addRows(const std::vector<Track>& tracks, const juce::String& folder, const juce::String& fileName,
                        CDItem& project);

    // The end of the copied audio: the last track's end (0 without tracks).
    static int audioEnd(const std::vector<Track>& tracks);

    // Keeps only the rows' audio within the first `frames` frames of their
    // file: a row that reaches past them is shortened, one that starts at or
    // past them goes, and so does a pause left without its track start.
    // Returns the number of rows left.
    static int trimRows(CDItem& project, int frames);
};
