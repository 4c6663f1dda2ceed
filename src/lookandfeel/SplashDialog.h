#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class HyperlinkImage;

// The panel shown once at start, before the main window: who presents the
// program, the manufacturer's logo as a link, and "Continue", which hides
// the hosting window and so ends its modal loop.
class SplashDialog : public juce::Component, public juce::Button::Listener
{
public:
    SplashDialog();
    ~SplashDialog() override;

    void resized() override;
    void paint(juce::Graphics&) override;
    void buttonClicked(juce::Button*) override;

    static juce::URL masteringPage();

private:
    juce::TooltipWindow tooltipWindow { nullptr, 700 };
    std::unique_ptr<juce::Label> presentationLabel;
    std::unique_ptr<juce::HyperlinkButton> mastererLink;
    std::unique_ptr<HyperlinkImage> logo;
    juce::Image logoImage;
    std::unique_ptr<juce::TextButton> continueButton;

    JUCE_DECLARE_NON_COPYABLE(SplashDialog)
};
