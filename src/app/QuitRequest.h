#pragma once

// A request to quit (the main window's close button, Ctrl+Q, the desktop
// session ending) can come while modal loops run: a disc dialog, a box, a
// file chooser, a progress window, each with a frame of the program waiting
// under it. Nothing is deleted while such a frame may still use it: the
// loops are dismissed, the framework's quit ends every loop that still runs,
// and the main window goes only once the outermost loop has returned.
class QuitRequest
{
public:
    // Dismisses every modal loop, topmost first. The disc dialogs leave by
    // their own way out (a writing burn asks "Stop writing? ..."); if one
    // stays, nothing else is touched and the answer is false. Otherwise every
    // other modal component (boxes, file choosers, progress and settings
    // windows) ends as its close button would end it, and the answer is true.
    static bool dismissModalLoops();

    // The quit has begun: from now on no box opens (each answers as if
    // closed) and no job hands its result to the project.
    static bool hasBegun();
};
