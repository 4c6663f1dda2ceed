/*
 * Sends an empty client message to each native window of the program over a separate X connection,
 * so that the program's own connection becomes readable and its event reader runs again.
 */
#include "ExposeNudger.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

namespace
{
// The second connection, opened on first use and kept for the program's life.
Display* connection()
{
    // Opened once; if opening fails the null is kept, and every nudge then returns false.
    static Display* display = XOpenDisplay(nullptr);
    return display;
}
}

bool ExposeNudger::nudgeNow()
{
    Display* x = connection();
    if (x == nullptr)
        return false;
    // Interned once, on the second connection.
    static const Atom nudge = XInternAtom(x, "PLINDOR_WAKE", False);
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
    {
        auto* peer = juce::ComponentPeer::getPeer(i);
        if (peer == nullptr || peer->getNativeHandle() == nullptr)
            continue;
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.send_event = True;
        event.xclient.display = x;
        event.xclient.window = (Window) (juce::pointer_sized_uint) peer->getNativeHandle();
        event.xclient.message_type = nudge;
        event.xclient.format = 32;
        // With no event mask the message goes to the client that created the window, the program
        // itself.
        XSendEvent(x, event.xclient.window, False, NoEventMask, &event);
    }
    // The second connection is never read, so this flush is what actually sends the messages.
    XFlush(x);
    return true;
}

void ExposeNudger::afterWindowClosed()
{
    for (int delay : { 0, 40, 150, 400 })
        juce::Timer::callAfterDelay(delay, [] { nudgeNow(); });
}
