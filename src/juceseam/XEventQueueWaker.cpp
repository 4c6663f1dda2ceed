#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "XEventQueueWaker.h"

#include <juce_gui_basics/juce_gui_basics.h>
// The framework's internal entry to the callback of a registered descriptor.
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <atomic>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

// Xlib's extension interface, for the hook on events entering the queue.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace
{
using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);

Display* display = nullptr;
WireToEvent previous[LASTEvent] {};
std::atomic<int> wakeFd { -1 };
std::atomic<bool> wakePending { false };

// Runs inside Xlib, with the display locked, on whatever thread read the
// connection: only the descriptor is touched here.
Bool eventEntersQueue(Display* d, XEvent* event, xEvent* wire)
{
    const int type = wire->u.u.type & 0x7f;
    const Bool keep = previous[type](d, event, wire);
    const int fd = wakeFd.load();
    if (keep && fd >= 0 && ! wakePending.exchange(true))
    {
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(fd, &one, sizeof one);
    }
    return keep;
}

// On the message thread, when the descriptor is readable.
void wake(int fd)
{
    uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read(fd, &count, sizeof count);
    wakePending = false;
    if (display != nullptr && XEventsQueued(display, QueuedAlready) > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(ConnectionNumber(display));
}

bool isEventType(int type)
{
    // Types 0 and 1 are errors and replies; GenericEvent carries the
    // extensions' cookies, which Xlib converts by other hooks.
    return type >= 2 && type < LASTEvent && type != GenericEvent;
}
}

bool XEventQueueWaker::install()
{
    if (display != nullptr)
        return true;
    auto* windowSystem = juce::XWindowSystem::getInstance();
    Display* d = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (d == nullptr)
        return false;
    const int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0)
        return false;

    display = d;
    wakeFd = fd;
    juce::LinuxEventLoop::registerFdCallback(fd, wake);
    for (int type = 0; type < LASTEvent; ++type)
        if (isEventType(type))
            previous[type] = XESetWireToEvent(d, type, eventEntersQueue);
    // Whatever a round trip of the start-up already queued.
    const uint64_t one = 1;
    wakePending = true;
    [[maybe_unused]] const auto written = ::write(fd, &one, sizeof one);
    return true;
}

void XEventQueueWaker::uninstall()
{
    if (display == nullptr)
        return;
    for (int type = 0; type < LASTEvent; ++type)
        if (isEventType(type))
            XESetWireToEvent(display, type, previous[type]);
    const int fd = wakeFd.exchange(-1);
    juce::LinuxEventLoop::unregisterFdCallback(fd);
    ::close(fd);
    wakePending = false;
    display = nullptr;
}

_XDisplay* XEventQueueWaker::watchedDisplay()
{
    return display;
}
