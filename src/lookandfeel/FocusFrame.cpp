#include "FocusFrame.h"

FocusFrame::FocusFrame(juce::Colour c) : colour(c) {}

juce::Rectangle<int> FocusFrame::getOutlineBounds(juce::Component& focused)
{
    // Inside the component's own area: a neighbour is never covered, and a
    // component at the window's edge keeps its whole frame.
    return focused.getScreenBounds();
}

void FocusFrame::drawOutline(juce::Graphics& g, int width, int height)
{
    g.setColour(colour);
    g.drawRect(0, 0, width, height, thickness);
}
