#pragma once

#include <atomic>
#include <utility>
#include <vector>

#include <juce_core/juce_core.h>

#include "TrackLevels.h"

class CDItem;

// Measures the levels of a disc's tracks straight from raw audio images
// (16-bit stereo 44.1 kHz little-endian PCM without a header, as a DDP set's
// IMAGE.DAT holds it): per track and for the whole disc, see TrackLevels.
// Loudness and loudness range follow ITU-R BS.1770-4 and EBU Tech 3342 as
// libebur128 computes them: libebur128 filters the audio and sums its
// windows (LoudnessWindows, from the report module); the 400 ms gating
// blocks (every 100 ms) and the 3 s short-term blocks (every second) are
// gated here exactly as its _multiple calls gate them. The true peak comes from TruePeakMeter (4x oversampling); sample
// peaks and full-scale samples are counted here. The disc's loudness and
// range are gated over the blocks of all its tracks together, so no audio is
// measured twice; a block never spans two tracks.
//
// measure() runs on its caller's thread (a job's worker) and needs no
// window, no message thread and no open project: it reads only the files the
// ranges name. Every track is cut into pieces of a minute (the last one
// shorter) that workers of its own measure in parallel, so a disc of one
// long track uses every core as a disc of many does. A piece after a track's
// first is read from 3 s before its start: the loudness filter settles and
// the short-term windows that reach back over the cut fill, the true-peak
// filter gets the samples before the cut, and the piece records only the
// blocks that end inside it. The pieces' blocks, taken in order, are those of
// one pass over the track: the figures do not depend on the cuts or the
// number of workers (peaks to the last bit, loudness to within 1e-9 LU).
// Each piece is read in large buffered reads, so the image is streamed once
// (plus the lead-ins) and never held in memory; what is kept of a track is
// its block energies, 8 bytes for every 100 ms. measure() returns when every
// worker has ended.
class LevelMeter
{
public:
    // One track's audio: a run of whole CD frames in a raw image file.
    struct TrackRange
    {
        int track = 0;              // the track's number, copied into its TrackLevels
        juce::File image;           // the raw image file holding the track
        juce::int64 firstByte = 0;  // where the track's first sample frame starts in the file
        juce::int64 frames = 0;     // its length in CD frames (2352 bytes each)
    };

    // Tracks numbered 1, 2, ... laid out in one image whose first audio frame
    // starts at byte dataOffset (0 for a DDP image); each pair is a track's
    // start and length in CD frames counted from there.
    static std::vector<TrackRange> rangesInImage(const juce::File& image, juce::int64 dataOffset,
                                                 const std::vector<std::pair<juce::int64, juce::int64>>& startAndLength);

    // The tracks of a project whose rows play raw images: a finished project,
    // which plays its DDP set's own image, or one read from a DDP set. A
    // track runs from its index 1 to the next track's first row (its pause,
    // index 0, or else its index 1); the last track to the end of its last
    // row, as the track lengths of the table and the PQ entries count them.
    // Pauses before index 1 (and the pregap) are not measured. False, with
    // the reason in `error`, when a track has no index 1, when its rows do not
    // lie one after another in one image file, or when that file is not a raw
    // image (a WAV, AIFF or FLAC source of a project not yet finished).
    static bool rangesOfProject(const CDItem& project, std::vector<TrackRange>& ranges, juce::String& error);

    struct Options
    {
        int workers = 0;                            // 0: one per core
        std::atomic<double>* progress = nullptr;    // when set: 0..1, the share of audio measured so far
        const std::atomic<bool>* stop = nullptr;    // when set and true: measure() ends soon (within ~50 ms)
        int pieceSeconds = 0;                       // 0: a minute; the length of the pieces a track is cut into
    };

    struct Result
    {
        enum class Outcome { measured, stopped, failed };
        Outcome outcome = Outcome::failed;
        juce::String errorText;             // failed: why (an image missing, too short, unreadable)
        std::vector<TrackLevels> tracks;    // measured: one per range, in the ranges' order
        TrackLevels disc;                   // measured: every range together (track 0): the loudness
                                            // and range gated over all tracks' blocks, the largest
                                            // peaks, the sum of the full-scale samples

        bool measured() const { return outcome == Outcome::measured; }
    };

    // An empty list of ranges is measured as a disc of no tracks (the disc's
    // values stay as in an empty TrackLevels). A range outside its file, or a
    // file that cannot be read, fails with a clear text and no levels.
    static Result measure(const std::vector<TrackRange>& ranges, const Options& options);
    static Result measure(const std::vector<TrackRange>& ranges);   // default options
};
