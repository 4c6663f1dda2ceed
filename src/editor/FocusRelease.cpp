#include "FocusRelease.h"

void FocusRelease::from(juce::Component& root)
{
    // A text field that loses the focus commits what was typed into it: that
    // runs now, with everything it reaches still there.
    if (root.hasKeyboardFocus(true))
        if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
            focused->giveAwayKeyboardFocus();

    // The accessibility focus can rest on a component that never held the
    // keyboard focus (a row, an ignored child's parent).
    if (auto* handler = root.getAccessibilityHandler())
        if (handler->hasFocus(true))
            handler->giveAwayFocus();
}
