#pragma once

#include <juce_core/juce_core.h>

class CDItem;
class Prompter;

// "Export Tracks as WAV..." of the Tools menu, for any master type: asks for
// a folder, asks before files of the same names there are replaced, runs
// the export (TrackWavExportJob) behind a window with a bar and "Stop", and
// says how it ended. The project is only read, from the job's own copy.
class TrackExportCommand
{
public:
    static constexpr const char* title = "Export Tracks as WAV";

    // True when every track was written.
    static bool run(const CDItem& project, Prompter& prompter);
};
