#pragma once

#include <ostream>

#include <juce_core/juce_core.h>

// plindor --pq-sheet <ddp-folder> <file.pdf>: reads and verifies a DDP image
// set as --check-ddp does, measures the levels of its tracks and writes the
// same PQ sheet as "PQ Sheet..." of the Tools menu. Needs no display.
// Exit 0 when the sheet is written (its path and page count on standard
// output), 1 when the set is damaged or refused or the sheet cannot be
// written (the reason on standard error; no file is left under the name).
class PQSheetCommand
{
public:
    static int run(const juce::StringArray& arguments, std::ostream& out, std::ostream& err);
};
