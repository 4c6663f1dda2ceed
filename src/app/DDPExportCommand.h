#pragma once

#include <juce_cryptography/juce_cryptography.h>

#include "model/TrackSource.h"

class CDItem;
class Prompter;

// The finish's write of the project as a DDP image set: the job
// (DDPExportJob) behind the "Please wait..." window, which shows its status
// lines under a bar and cannot be stopped but by a quit request.
class DDPExportCommand
{
public:
    static constexpr const char* title = "Please wait...";

    // Writes the project as a DDP image set into the folder; the cipher is
    // lent, never owned. False when the set was not written (the "Error" box
    // tells why, through the prompter, and none of its files stay behind),
    // and, with no box, when the program is quitting. After success
    // `sources` (when given) holds each track's source and what its
    // conversion lost.
    static bool run(const CDItem& project, const juce::File& folder, bool writeCDText, const juce::BlowFish* cipher,
                    Prompter& prompter, TrackSources* sources = nullptr);
};
