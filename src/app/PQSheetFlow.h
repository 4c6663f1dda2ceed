#pragma once

#include <functional>

#include <juce_core/juce_core.h>

#include "report/LevelMeter.h"

class CDItem;
class PQSheet;
class Prompter;

// "PQ Sheet..." of the Tools menu: finishes the project as Step 2 and Step 3
// do, measures the levels of its tracks, asks where to save the PDF, writes
// it and offers to open it. The window's part comes in through the hooks, so
// a test drives every path with a recording prompter and no window.
class PQSheetFlow
{
public:
    PQSheetFlow(CDItem& project, Prompter& prompter);

    // Finishes the project (validation, the set written and read back) with
    // the boxes of Step 2 and Step 3; false when it is not finished.
    std::function<bool()> finishProject;
    // The folder of the finished set.
    std::function<juce::File()> setFolder;
    // Measures the ranges behind a progress bar with Stop (PQSheetWindow by
    // default).
    std::function<LevelMeter::Result(const std::vector<LevelMeter::TrackRange>&)> measureLevels;
    // Opens the written file in the desktop's viewer; false when it cannot.
    std::function<bool(const juce::File&)> openFile;

    // The program's name and version, printed on the sheet.
    juce::String program;

    // Runs the whole flow; the file written, or File() when there is none
    // (refused, stopped, cancelled or failed: each with its box).
    juce::File run();

    // The program's name and version: "Zelvo Plindor " and the build's version.
    static juce::String programName();

    // The viewer of the desktop.
    static bool openWithDesktopViewer(const juce::File& file);

private:
    bool measure(PQSheet& sheet);

    CDItem& project;
    Prompter& prompter;
};
