/*
 * Declares a label subclass that changes only how it paints.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The LCD-like playing time display.
class PositionLabel : public juce::Label
{
public:
    PositionLabel(const juce::String& name = {}, const juce::String& text = {});
    ~PositionLabel() override;

    void paint(juce::Graphics& g) override;
};
