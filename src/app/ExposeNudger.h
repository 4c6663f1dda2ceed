#pragma once

// Closing a box uncovers part of the windows under it, and the X server
// sends those windows Expose events. When the program's own connection has
// already read them into Xlib's queue (during the round trips of opening the
// next box), nothing more arrives on the connection, and the framework's
// reader, which only wakes when the connection becomes readable, leaves them
// there: the closed box stays on the screen until the mouse moves. A harmless
// message sent to the program's windows over a second connection wakes the
// reader, which then handles everything queued.
class ExposeNudger
{
public:
    // Nudges every window of the program now and a few times over the next
    // half second, while the next box is being opened.
    static void afterWindowClosed();

    // One harmless client message to each of the program's windows; false
    // when the display cannot be opened.
    static bool nudgeNow();
};
