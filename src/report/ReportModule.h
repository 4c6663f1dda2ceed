#pragma once

#include <memory>

#include <juce_core/juce_core.h>

#include "LoudnessWindows.h"
#include "PdfCanvas.h"

// The report module, plindor-report.so: the code that measures loudness with
// libebur128 and draws PDF pages with cairo and Pango. The program loads it,
// and with it those libraries and the two dozen they pull in, only when a
// report is first made, so a start that makes none (the program's window, a
// check of a set, an upload) does not pay for them. It is looked for beside
// the executable, then in the build folder (where the tests and benchmarks
// find it); loaded once, kept until the program ends. Any thread.
class ReportModule
{
public:
    // Null, with the reason in `error`, when the module or one of its
    // libraries cannot be loaded or memory runs out.
    static std::unique_ptr<LoudnessWindows> createLoudnessWindows(juce::String& error);
    static std::unique_ptr<PdfCanvas> createPdfCanvas(PdfCanvas::Write write, void* closure, double width,
                                                      double height, const juce::String& title,
                                                      const juce::String& creator, const juce::StringArray& fonts,
                                                      int slots, juce::String& error);

    // The module's file name.
    static constexpr const char* fileName = "plindor-report.so";
};
