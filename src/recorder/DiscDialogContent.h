#pragma once

namespace juce
{
class Component;
}

// What the disc dialogs' window asks of the dialog it hosts: whether a job
// runs (the window closes only while none does), which field takes the
// keyboard focus when the window opens, and how it leaves when the program
// is to quit.
class DiscDialogContent
{
public:
    virtual ~DiscDialogContent() = default;

    // True while no job runs.
    virtual bool isIdle() const = 0;

    // The field that takes the keyboard focus when the window becomes
    // active; null leaves the focus alone.
    virtual juce::Component* firstField() { return nullptr; }

    // The program is to quit: the dialog leaves the way its own Exit does (an
    // idle dialog closes, a running job is asked to stop, with the dialog's
    // own question where Exit asks one). False when the user chose to go on:
    // the dialog and its job then go on as they were.
    virtual bool leaveForQuit() = 0;
};
