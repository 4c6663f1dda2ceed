#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// An image that opens a web page when clicked; it shows the pointing hand
// and the address as its tooltip.
class HyperlinkImage : public juce::ImageComponent
{
public:
    HyperlinkImage(juce::String name, juce::URL url);

    void mouseDown(const juce::MouseEvent&) override;

    const juce::URL& getURL() const { return url; }

private:
    juce::URL url;
};
