/*
 * Raises a window on an X display opened for this call alone, using a temporary error handler to
 * check that the window still exists before and after asking the window manager to activate it.
 */
#include "WindowRaiser.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace
{
// Set by the handler when any X error arrives while it is installed; shared by every call.
bool windowGone = false;

int noteError(Display*, XErrorEvent*)
{
    windowGone = true;
    return 0;
}
}

bool WindowRaiser::raise(const std::string& display, std::uint64_t window)
{
    if (window == 0 || display.empty())
        return false;
    Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr)
        return false;

    const auto previousHandler = XSetErrorHandler(noteError);
    windowGone = false;
    const Window target = (Window) window;
    XWindowAttributes attributes;
    bool ok = XGetWindowAttributes(x, target, &attributes) != 0;
    // X errors come back asynchronously; the sync makes any error from the attribute query arrive,
    // and set the flag, before it is read.
    XSync(x, False);
    ok = ok && ! windowGone;

    if (ok)
    {
        // Asks the window manager to activate it (de-iconifying it, moving
        // to its desktop); source 2: a request on the user's behalf.
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.serial = 0;
        event.xclient.send_event = True;
        event.xclient.display = x;
        event.xclient.window = target;
        event.xclient.message_type = XInternAtom(x, "_NET_ACTIVE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;
        event.xclient.data.l[1] = CurrentTime;
        event.xclient.data.l[2] = 0;
        const Window root = DefaultRootWindow(x);
        XSendEvent(x, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        // Besides the window manager's request, the window is mapped and raised directly; the next
        // sync catches an error from either.
        XMapRaised(x, target);
        XSync(x, False);
        ok = ! windowGone;
    }

    // The earlier handler comes back before the connection closes, so later errors no longer touch
    // the flag.
    XSetErrorHandler(previousHandler);
    XCloseDisplay(x);
    return ok;
}
