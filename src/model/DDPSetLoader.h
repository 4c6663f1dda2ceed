#pragma once

#include <juce_core/juce_core.h>

#include "DDPReader.h"
#include "DDPSetSummary.h"
#include "DDPSetVerifier.h"

class CDItem;

// Opens a DDP image set made elsewhere, as "Open DDP" and the command line
// do: reads its control files (no audio), verifies it against its checksum
// lists (the one pass over the audio), and fills a project of the caller's
// with it. Runs on any thread (a job's worker): no window, no prompter;
// progress and stop through the verifier's Progress.
class DDPSetLoader
{
public:
    struct Outcome
    {
        bool ok = false;              // the project was filled
        bool stopped = false;         // Progress::stopRequested
        juce::String error;           // why the set is refused (reader or verifier), empty when ok
        juce::StringArray warnings;   // reader warnings, CD-TEXT warnings, unlisted files, no list
        DDPReader::Result read;
        DDPSetVerifier::Report verification;
        DDPSetSummary summary;
    };

    // `project` should be a new, empty CDItem (the job's own); on success it
    // holds the set: rows at the set's frames referring to its image, pauses,
    // ISRCs, MCN, CD-TEXT (the stream's bytes in CDItem::originalCDText).
    // On failure it is left empty. Without a checksum list the set opens,
    // with the no-list sentence among the warnings.
    static Outcome load(const juce::File& folder, CDItem& project,
                        DDPSetVerifier::Progress* progress = nullptr);

    // The rows of a read set into an empty project (no verification). The
    // CD-TEXT stream, when the set has one, is read into the project and kept
    // byte for byte in originalCDText; its warnings are appended.
    static bool fill(CDItem& project, const DDPReader::Result& read, juce::StringArray& warnings,
                     juce::String& error);

    // Largest CD-TEXT stream accepted: 8 blocks of 256 packs and a closing byte.
    static constexpr juce::int64 maxCDTextBytes = 8 * 256 * 18 + 1;
};
