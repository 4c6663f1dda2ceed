#pragma once

#include <juce_core/juce_core.h>

#include "model/TrackSource.h"

// What finishing asks of the rest of the program: validation, writing the
// image set and reloading the project from it. The main component implements
// it; each operation shows its own boxes.
class FinishOperations
{
public:
    virtual ~FinishOperations() = default;

    virtual int checkDisc() = 0;                    // 0 refuses
    // Writes the set; after success `sources` holds each track's source and
    // what its conversion to 44.1 kHz 16 bits lost.
    virtual bool exportDDP(juce::File folder, TrackSources& sources) = 0;
    virtual bool importDDP(juce::File folder) = 0;  // reloads the project from it
    // After a failed reload the edited project is back: shows and plays it again.
    virtual void showProject() = 0;
};
