// The one symbol the report module exports: its table of functions.

#include "CairoPdfCanvas.h"
#include "Ebur128Windows.h"
#include "report/ReportModuleApi.h"

namespace
{
// Returns null instead of an object whose library state failed to start, so a caller gets usable
// windows or nothing; the caller owns what it gets.
LoudnessWindows* createLoudnessWindows()
{
    auto* w = new Ebur128Windows();
    if (w->valid())
        return w;
    delete w;
    return nullptr;
}

PdfCanvas* createPdfCanvas(PdfCanvas::Write write, void* closure, double width, double height, const char* title,
                           const char* creator, const char* const* fonts, int fontCount, int slots)
{
    auto* c = new CairoPdfCanvas(write, closure, width, height, title, creator, fonts, fontCount, slots);
    if (c->valid())
        return c;
    delete c;
    return nullptr;
}
}

// The table is built once, on the first call, as a function-local static, and every call returns
// the same pointer, which no caller frees.
extern "C" __attribute__((visibility("default"))) const ReportModuleApi* plindor_report_module()
{
    static const ReportModuleApi api = [] {
        ReportModuleApi a;
        a.createLoudnessWindows = &createLoudnessWindows;
        a.createPdfCanvas = &createPdfCanvas;
        return a;
    }();
    return &api;
}
