#pragma once

#include "LoudnessWindows.h"
#include "PdfCanvas.h"

// What the report module (plindor-report.so) offers the program: one table
// of functions, got from its one exported symbol. The program and the module
// are built together, so the table's version only guards against a module
// left over from another build.
struct ReportModuleApi
{
    static constexpr int currentVersion = 1;
    int version = currentVersion;

    // A new LoudnessWindows of a signal starting now (silence before it);
    // null when memory runs out.
    LoudnessWindows* (*createLoudnessWindows)() = nullptr;

    // A new PDF of pages `width` x `height` points written through `write`,
    // its title and creator in its metadata, with the fonts named (Pango
    // font descriptions, as "DejaVu Sans 7.5") and `slots` text slots. Null
    // when cairo cannot make it.
    PdfCanvas* (*createPdfCanvas)(PdfCanvas::Write write, void* closure, double width, double height,
                                  const char* title, const char* creator, const char* const* fonts, int fontCount,
                                  int slots) = nullptr;
};

#define PLINDOR_REPORT_MODULE_SYMBOL "plindor_report_module"
extern "C" const ReportModuleApi* plindor_report_module();
