#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The panel shown once at start; "Continue" hides its window.
class SplashDialog : public juce::Component, private juce::Button::Listener
{
public:
    SplashDialog();
    ~SplashDialog() override;

    void resized() override;
    void paint(juce::Graphics&) override;

private:
    void buttonClicked(juce::Button*) override;

    juce::TextButton continueButton { "Continue" };
};
