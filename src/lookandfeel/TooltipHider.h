#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A tooltip is a window of its own on top of every other. One still showing
// when the window it belongs to closes, or when a menu opens under it,
// stays over whatever comes next. This takes every tip off the screen and
// has the windows beneath paint the place it covered anew: the X server's
// own word that the place is uncovered may sit unread while the next window
// opens, and the tip's picture would stay.
class TooltipHider
{
public:
    // Hides every tip showing; returns how many there were.
    static int hideAll();
};
