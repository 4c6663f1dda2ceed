#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A transport button drawn with a symbol instead of text.
class TransportButton : public juce::TextButton
{
public:
    enum Symbol { text = 0, play = 1, pause = 2, previous = 3, next = 4, up = 5, down = 6 };

    TransportButton(const juce::String& name, int symbol, const juce::String& tooltip);
    ~TransportButton() override;

    void paintButton(juce::Graphics& g, bool mouseOver, bool buttonDown) override;

    // The symbol's outline for a button of the given height and centre.
    static juce::Path symbolPath(int symbol, float cx, float cy, float h);

    int symbol = 0;
};
