#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The plain window that hosts the start-up panel.
class SplashDialogWindow : public juce::ResizableWindow
{
public:
    SplashDialogWindow(const juce::String& title, juce::Colour background);
    ~SplashDialogWindow() override;
};
