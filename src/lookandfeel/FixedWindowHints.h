#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Tells the window manager that a window of fixed size can only be moved and
// closed (its Motif functions): no minimise or maximise button, no
// maximising or resizing from the window menu or the keyboard. The program
// itself may still size the window, as a box does when it adds its controls.
//
// The framework writes the window's properties anew whenever it places the
// window, so the hints are written again after every move, resize and showing
// of the window. Give it the window itself or a panel shown in one: it
// follows the panel to the window that hosts it. Keep it for as long as the
// window shows.
class FixedWindowHints : private juce::ComponentListener
{
public:
    explicit FixedWindowHints(juce::Component& windowOrPanel);
    ~FixedWindowHints() override;

    // Writes the hints for a window on the screen now; false when it has no
    // native window (yet) or the display cannot be reached.
    static bool apply(juce::Component& window);

private:
    void componentMovedOrResized(juce::Component&, bool wasMoved, bool wasResized) override;
    void componentVisibilityChanged(juce::Component&) override;
    void componentParentHierarchyChanged(juce::Component&) override;
    void componentBeingDeleted(juce::Component&) override;
    void follow();
    void applySoon();

    juce::Component::SafePointer<juce::Component> watched;
    juce::Component::SafePointer<juce::Component> window;

    JUCE_DECLARE_NON_COPYABLE(FixedWindowHints)
};
