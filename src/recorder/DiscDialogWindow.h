#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "lookandfeel/FixedWindowHints.h"

class DiscDialogContent;

// The modal window of the burn and copy dialogs: fixed in size, with a close
// button only. The close button and Escape hide it, which ends the modal
// loop, only while the hosted dialog is idle; while its job runs they do
// nothing (the dialog's Exit button stops the job instead).
class DiscDialogWindow : public juce::DialogWindow
{
public:
    // The window stays off the desktop until show().
    DiscDialogWindow(const juce::String& title, const juce::Colour& background, bool escapeKeyTriggersCloseButton);
    ~DiscDialogWindow() override;

    // Takes the dialog as its content (and its size), centres itself over
    // the owner (on the screen without one), and only then goes onto the
    // desktop and shows: the window manager never sees it at another size or
    // place.
    void show(juce::Component& dialog, juce::Component* owner);

    void closeButtonPressed() override;
    // Escape acts as the close button (the framework would hide the window
    // even while a job runs).
    bool escapeKeyPressed() override;
    // The dialog's first field takes the keyboard focus when the window
    // becomes active.
    void activeWindowStatusChanged() override;

    // The program is to quit: the hosted dialog leaves by its own way out.
    // False when it stays (see DiscDialogContent::leaveForQuit).
    bool leaveForQuit();

private:
    DiscDialogContent* content() const;

    const bool escapeCloses;
    // Fixed in size: the window manager offers only move and close.
    FixedWindowHints fixedHints { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DiscDialogWindow)
};
