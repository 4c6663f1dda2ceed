#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The modal window that hosts the burn dialog. Its close button (and Escape)
// hides it, which ends the modal loop, only while the dialog is idle: a
// running job is stopped with the dialog's Exit button instead.
class AudioBurnerDialogWindow : public juce::DialogWindow
{
public:
    AudioBurnerDialogWindow(const juce::String& title, const juce::Colour& background,
                            bool escapeKeyTriggersCloseButton);
    ~AudioBurnerDialogWindow() override;

    void closeButtonPressed() override;
    // Escape acts as the close button (the framework would hide the window
    // even while a job runs).
    bool escapeKeyPressed() override;

private:
    const bool escapeCloses;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AudioBurnerDialogWindow)
};
