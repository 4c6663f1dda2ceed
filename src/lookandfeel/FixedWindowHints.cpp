#include "FixedWindowHints.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
// A connection of our own, opened on first use and kept for the program's
// life: properties of the program's windows may be written from any client.
Display* connection()
{
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

// The Motif hints as window managers read them: flags, functions,
// decorations, input mode, status.
enum : unsigned long
{
    hintFunctions = 1,
    hintDecorations = 2,
    functionMove = 4,
    functionClose = 32,
    decorBorder = 2,
    decorTitle = 8,
    decorMenu = 16
};
}

FixedWindowHints::FixedWindowHints(juce::Component& c) : watched(&c)
{
    c.addComponentListener(this);
    follow();
}

FixedWindowHints::~FixedWindowHints()
{
    if (window != nullptr && window != watched)
        window->removeComponentListener(this);
    if (watched != nullptr)
        watched->removeComponentListener(this);
}

void FixedWindowHints::follow()
{
    juce::Component* top = watched != nullptr ? watched->getTopLevelComponent() : nullptr;
    if (top == window.getComponent())
        return;
    if (window != nullptr && window != watched)
        window->removeComponentListener(this);
    window = top;
    if (window != nullptr && window != watched)
        window->addComponentListener(this);
    applySoon();
}

// Written at once and once more from the message loop: the framework's own
// hints travel on its own connection, which it may not have flushed yet, and
// they would otherwise arrive after ours.
void FixedWindowHints::applySoon()
{
    if (window == nullptr)
        return;
    apply(*window);
    juce::Component::SafePointer<juce::Component> target(window);
    juce::MessageManager::callAsync([target] {
        if (target != nullptr)
            apply(*target);
    });
}

void FixedWindowHints::componentMovedOrResized(juce::Component& c, bool, bool)
{
    if (&c == window.getComponent())
        applySoon();
}

void FixedWindowHints::componentVisibilityChanged(juce::Component& c)
{
    if (&c == window.getComponent())
        applySoon();
}

void FixedWindowHints::componentParentHierarchyChanged(juce::Component&)
{
    follow();
}

void FixedWindowHints::componentBeingDeleted(juce::Component& c)
{
    c.removeComponentListener(this);
    if (&c == window.getComponent())
        window = nullptr;
    if (&c == watched.getComponent())
        watched = nullptr;
}

bool FixedWindowHints::apply(juce::Component& window)
{
    auto* peer = window.getPeer();
    if (peer == nullptr || ! window.isOnDesktop() || peer->getNativeHandle() == nullptr)
        return false;
    Display* x = connection();
    if (x == nullptr)
        return false;
    const auto handle = (Window) (juce::pointer_sized_uint) peer->getNativeHandle();

    // Only the Motif functions say the window is not resized or maximised by
    // the user. Size hints of a fixed size would be written over this second
    // connection, out of step with the framework's own: one arriving after
    // the program has grown the window (a box that adds its controls once
    // shown) would hold the window manager to the old, smaller size.
    const bool titleBar = (peer->getStyleFlags() & juce::ComponentPeer::windowHasTitleBar) != 0;
    unsigned long motif[5] = { hintFunctions | hintDecorations, functionMove | functionClose,
                               titleBar ? (decorBorder | decorTitle | decorMenu) : 0UL, 0, 0 };
    const Atom motifAtom = XInternAtom(x, "_MOTIF_WM_HINTS", False);
    XChangeProperty(x, handle, motifAtom, motifAtom, 32, PropModeReplace, (unsigned char*) motif, 5);

    XFlush(x);
    return true;
}
