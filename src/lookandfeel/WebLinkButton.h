#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A text link to a web page. Its page opens through the program's own
// launcher, which says so in a box when no browser can be started (the
// framework's link opens nothing and says nothing then).
class WebLinkButton : public juce::HyperlinkButton
{
public:
    WebLinkButton(const juce::String& text, const juce::URL& url);

    void clicked() override;
};
