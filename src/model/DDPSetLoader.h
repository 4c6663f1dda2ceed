#pragma once

#include <juce_core/juce_core.h>

#include "DDPReader.h"
#include "DDPSetSummary.h"
#include "DDPSetVerifier.h"

class CDItem;

// Opens a DDP image set made elsewhere: the one call behind "Open DDP",
// --check-ddp and --pq-sheet, so all three work on the same project and say
// the same. It reads the set's control files (no audio), verifies the set
// against its checksum lists (the one pass over the audio), fills a project
// of the caller's with it and writes the warnings every caller shows as they
// are. Runs on any thread (a job's worker): no window, no prompter; progress
// and stop through the verifier's Progress.
class DDPSetLoader
{
public:
    struct Outcome
    {
        bool ok = false;              // the set may be opened: read, not refused by a checksum list
        bool stopped = false;         // Progress::stopRequested
        juce::String error;           // why the set is refused (reader or verifier), empty when ok
        // What is odd about a set that opens, one sentence each: the reader's
        // warnings, checksum lists that name no file, the no-list sentence
        // (DDPSetVerifier::noListText) or the files no list covers, the
        // CD-TEXT stream's warnings.
        juce::StringArray warnings;
        DDPReader::Result read;
        DDPSetVerifier::Report verification;
        DDPSetSummary summary;
    };

    // `project` should be a new, empty CDItem (the job's own). Whenever the
    // control files could be read (ok, or refused by a checksum list) it holds
    // the set: rows at the set's frames referring to its image, pauses, each
    // ISRC once on its track's first row, MCN, CD-TEXT (the stream's bytes
    // in CDItem::originalCDText); otherwise, and when stopped, it is left
    // empty. Without a checksum list the set opens, with the no-list sentence
    // among the warnings.
    static Outcome load(const juce::File& folder, CDItem& project,
                        DDPSetVerifier::Progress* progress = nullptr);

    // The rows of a read set into an empty project (no verification), also
    // for the program's own sets (CDItem::importDDP). The CD-TEXT stream,
    // when the set has one, is read (through DDPSetFolder, at most
    // CDTextCodec::maxFileBytes) into the project and kept byte for byte in
    // originalCDText; its warnings are appended. False with `error` when the
    // stream cannot be read at all.
    static bool fill(CDItem& project, const DDPReader::Result& read, juce::StringArray& warnings,
                     juce::String& error);
};
