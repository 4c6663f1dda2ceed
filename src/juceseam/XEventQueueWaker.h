#pragma once

struct _XDisplay;

// The framework reads its X connection only when the connection becomes
// readable. A round trip made anywhere else on the message thread (painting
// and the wait for its completion, a sync, a query of a window) reads every
// event that came before the reply into Xlib's own queue; the connection is
// quiet after that, and the queued events (a close request, a key, a click,
// an expose) wait until something else happens to arrive. To a person the
// window seems dead until the mouse moves over it.
//
// The waker sees every core event that enters Xlib's queue and wakes the
// message loop through a descriptor of its own, whose callback hands the
// queue to the framework's reader.
class XEventQueueWaker
{
public:
    // Starts watching the framework's display connection (opening it when
    // the framework has not yet). False when there is no display. Once only:
    // a second call changes nothing.
    static bool install();

    // Stops watching; the message loop must still run. Called before the
    // framework's shutdown.
    static void uninstall();

    // The connection watched, or null.
    static _XDisplay* watchedDisplay();
};
