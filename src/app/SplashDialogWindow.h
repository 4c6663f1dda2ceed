#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "lookandfeel/FixedWindowHints.h"

// The plain window that hosts the start-up panel, of the panel's fixed size:
// the window manager offers neither to minimise nor to maximise it.
class SplashDialogWindow : public juce::ResizableWindow
{
public:
    SplashDialogWindow(const juce::String& title, juce::Colour background);
    ~SplashDialogWindow() override;

private:
    FixedWindowHints fixedSize { *this };
};
