#include "WindowFocus.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace
{
// A connection of its own to the test display, with a window of its own to
// receive answers.
struct Connection
{
    Display* display = XOpenDisplay(nullptr);
    Window window = None;

    Connection()
    {
        if (display != nullptr)
            window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, CopyFromParent, InputOnly,
                                   CopyFromParent, 0, nullptr);
    }

    ~Connection()
    {
        if (display == nullptr)
            return;
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }
};

Window windowOf(juce::Component& c)
{
    auto* peer = c.getPeer();
    return peer != nullptr ? (Window) (juce::pointer_sized_int) peer->getNativeHandle() : None;
}

// The window the window manager names as the active one.
Window activeWindow(Display* display)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    Window active = None;
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_ACTIVE_WINDOW", False), 0,
                           1, False, XA_WINDOW, &type, &format, &items, &remaining, &data)
            == Success
        && data != nullptr)
    {
        if (type == XA_WINDOW && format == 32 && items == 1)
            active = (Window) *reinterpret_cast<unsigned long*>(data);
        XFree(data);
    }
    return active;
}
}

bool WindowFocus::catchUp(juce::Component& c, int timeoutMs)
{
    const Window target = windowOf(c);
    Connection x;
    if (target == None || x.display == nullptr)
        return false;

    // The framework answers a selection request to one of its windows at
    // once, refusing it. The display delivers events to the framework in
    // the order it sent them: the answer comes only once every event sent
    // to the window before the request has been handled.
    static Time stamp = 1;
    const Time sent = ++stamp;
    XEvent request {};
    request.xselectionrequest.type = SelectionRequest;
    request.xselectionrequest.owner = target;
    request.xselectionrequest.requestor = x.window;
    request.xselectionrequest.selection = XInternAtom(x.display, "PLINDOR_TEST_CATCH_UP", False);
    request.xselectionrequest.target = XA_STRING;
    request.xselectionrequest.property = None;
    request.xselectionrequest.time = sent;
    if (XSendEvent(x.display, target, False, NoEventMask, &request) == 0)
        return false;
    XFlush(x.display);

    return MessagePump::until(
        [&] {
            XEvent answer;
            while (XCheckTypedWindowEvent(x.display, x.window, SelectionNotify, &answer))
                if (answer.xselection.time == sent)
                    return true;
            return false;
        },
        timeoutMs);
}

bool WindowFocus::settle(juce::Component& c, int timeoutMs)
{
    Connection x;
    if (x.display == nullptr)
        return false;
    const auto settled = [&] {
        auto* peer = c.getPeer();
        return peer != nullptr && peer->isFocused() && activeWindow(x.display) == windowOf(c);
    };
    return MessagePump::until(settled, timeoutMs) && catchUp(c, timeoutMs) && settled();
}

bool WindowFocus::show(juce::Component& window)
{
    window.addToDesktop(juce::ComponentPeer::windowHasTitleBar);
    window.setVisible(true);
    window.toFront(true);
    return settle(window);
}

bool WindowFocus::give(juce::Component& c)
{
    const bool taken = MessagePump::until([&] {
        if (! c.hasKeyboardFocus(true))
            c.grabKeyboardFocus();
        return c.hasKeyboardFocus(true);
    });
    return MessagePump::drain() && taken;
}
