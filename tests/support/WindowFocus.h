#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "support/MessagePump.h"

// The keyboard focus of a window on the test display, as the window manager
// gives it and the framework learns of it. The window manager and the
// framework each take their time: a window the display already reports as
// focused may still get the framework's own focus change a moment later,
// which moves the focus inside the window to where the framework thinks it
// belongs. Tests wait for that before they move the focus themselves.
class WindowFocus
{
public:
    // Runs the message loop until the window manager has made the desktop
    // window of the component the active one, the display's input focus is
    // in it, and the framework has handled every event the display sent the
    // window up to then.
    static bool settle(juce::Component& window, int timeoutMs = MessagePump::defaultTimeoutMs);

    // Runs the message loop until the framework has handled every event the
    // display sent the component's desktop window before the call.
    static bool catchUp(juce::Component& window, int timeoutMs = MessagePump::defaultTimeoutMs);

    // Puts the component on the desktop in a window with a title bar, in
    // front, and waits until its window has settled with the focus.
    static bool show(juce::Component& window);

    // Gives the component the keyboard focus (again, until it has it) and
    // runs the messages the focus change posted (a text field's focus-lost
    // callback is one). Says whether the component had the focus when it
    // was given.
    static bool give(juce::Component& component);
};
