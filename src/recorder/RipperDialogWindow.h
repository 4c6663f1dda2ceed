#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The window that hosts the CD copy dialog modally. Its close button (and
// Escape) closes it only while no copy runs.
class RipperDialogWindow : public juce::DialogWindow
{
public:
    RipperDialogWindow(const juce::String& title, const juce::Colour& background, bool escapeKeyTriggersCloseButton);
    ~RipperDialogWindow() override;

    void closeButtonPressed() override;
    // The dialog opens with the keyboard focus in its first field, the reader list.
    void activeWindowStatusChanged() override;
};
