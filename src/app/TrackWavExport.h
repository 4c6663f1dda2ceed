#pragma once

#include <functional>
#include <vector>

#include <juce_core/juce_core.h>

#include "model/FileRangeCopy.h"
#include "model/IndexItem.h"

class CDItem;

// Writes the tracks of a project as WAV files (44.1 kHz, 16-bit stereo, no
// metadata), one a track, into a folder: "NN Title.wav", or "NN.wav" for a
// track without a title. A track runs from its index 1 to the next track's
// first index (the last one to the lead-out): its index-1 row and its index
// points, without the pause before the next track. The rows are rendered as
// the test CD's audio is (BurnRenderer): the program's DDP images and 16-bit
// WAV sources are copied byte for byte, other sources are reduced to 16 bits
// with dither (and converted, at another rate or in floating point). A
// source that ends inside a frame keeps all its samples, the rest of that
// last frame silent; so a track right behind such a source (no pause between
// them) starts with its own first sample.
//
// A track read wholly from DDP images (an opened set, a finished project)
// is copied straight from the image behind a header whose "JUNK" chunk puts
// the samples at byte 4096 of the file, on a page boundary; the kernel
// copies the bytes (FileRangeCopy), as a plain file copy does, and where it
// cannot, they are read and written.
//
// Each file is written under a hidden temporary name in the folder and gets
// its own name only once it is complete, so a stopped or failed export
// leaves no half-written file and replaces no file with one; the tracks
// finished before stay. Runs on any thread; it reads only the rows copied
// when it was made.
class TrackWavExport
{
public:
    struct Track
    {
        int number = 0;
        juce::String fileName;
        IndexItemList rows;          // copies: the track's index-1 row and its index points
        int carry = 0;               // leftover samples of the row before it, which its first frame opens with
        juce::int64 audioBytes = 0;  // bytes of samples its file holds
    };

    // The tracks of the project's audio rows, in disc order.
    static std::vector<Track> plan(const CDItem& project);

    // "NN Title.wav", or "NN.wav" when nothing of the title can stand in a file name.
    static juce::String fileNameFor(int track, const juce::String& title);
    // The title as a file name: no path separators, control or reserved
    // characters, no leading dots, blanks collapsed, at most 100 characters.
    static juce::String safeTitle(const juce::String& title);

    TrackWavExport(const CDItem& project, const juce::File& folder);

    // 0..1 over the bytes of every file, with the track being written.
    std::function<void(double progress, const juce::String& status)> onProgress;
    // Polled between blocks of about a megabyte; true stops the export.
    std::function<bool()> shouldStop;
    // How the kernel copies a track's bytes from an image; a test puts a
    // stand-in that fails here to take the way of reading and writing.
    FileRangeCopy::KernelCopy kernelCopy = &FileRangeCopy::kernelCopy;

    enum class Result { done, stopped, failed };
    Result run();

    const std::vector<Track>& getTracks() const { return tracks; }
    juce::String errorText;       // why it failed
    juce::StringArray written;    // the names of the files written, in order

private:
    // Whether every row of the track is read from a DDP image at a whole frame.
    static bool readsImageOnly(const Track& track);
    // Writes such a track into `file`: false with errorText set, or stopped.
    bool copyFromImage(const Track& track, const juce::File& file, const std::function<void(juce::int64)>& report,
                       bool& stopped);

    std::vector<Track> tracks;
    juce::File folder;
};
