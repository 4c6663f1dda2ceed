#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "juceseam/XEventQueueWaker.h"
#include "support/MessagePump.h"
#include "support/WindowFocus.h"

namespace
{
struct CloseCounter : juce::Component
{
    int closes = 0;
    void userTriedToCloseWindow() override { ++closes; }
};
}

// A close request that a round trip of the program has read into Xlib's
// queue (as painting does, or any query) is handled at once, although
// nothing more arrives on the connection to wake the framework's reader.
TEST(XEventQueueWakerInWindow, AnEventQueuedByARoundTripIsHandledWithNothingElseArriving)
{
    ASSERT_TRUE(XEventQueueWaker::install());
    Display* own = XEventQueueWaker::watchedDisplay();
    ASSERT_NE(own, nullptr);

    CloseCounter window;
    window.setSize(240, 120);
    ASSERT_TRUE(WindowFocus::show(window));
    ASSERT_TRUE(MessagePump::drain());

    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XEvent close {};
    close.xclient.type = ClientMessage;
    close.xclient.window = (Window) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();
    close.xclient.message_type = XInternAtom(other, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = (long) XInternAtom(other, "WM_DELETE_WINDOW", False);
    close.xclient.data.l[1] = CurrentTime;
    ASSERT_NE(XSendEvent(other, close.xclient.window, False, NoEventMask, &close), 0);
    // Once this returns the display has sent the message to the program.
    XSync(other, False);

    // The program's own round trip, on the message thread, reads the message
    // into the queue on its way to the reply.
    XSync(own, False);
    ASSERT_GT(XEventsQueued(own, QueuedAlready), 0);

    EXPECT_TRUE(MessagePump::until([&] { return window.closes > 0; }, 100));
    EXPECT_EQ(window.closes, 1);

    XCloseDisplay(other);
    window.removeFromDesktop();
    XEventQueueWaker::uninstall();
}
