#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// How the framework's focus outline looks in this program: a frame in the
// focus colour over the edge of the focused component, the width of a
// button's focus ring. The framework draws it on a component of its own
// that lies over the focused one and lets the mouse through.
class FocusFrame : public juce::FocusOutline::OutlineWindowProperties
{
public:
    explicit FocusFrame(juce::Colour colour);

    static constexpr int thickness = 2;

    juce::Rectangle<int> getOutlineBounds(juce::Component& focused) override;
    void drawOutline(juce::Graphics&, int width, int height) override;

private:
    juce::Colour colour;
};
