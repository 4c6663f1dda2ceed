#pragma once

namespace juce
{
class Component;
}

// What the disc dialogs' window asks of the dialog it hosts: whether a job
// runs (the window closes only while none does), and which field takes the
// keyboard focus when the window opens.
class DiscDialogContent
{
public:
    virtual ~DiscDialogContent() = default;

    // True while no job runs.
    virtual bool isIdle() const = 0;

    // The field that takes the keyboard focus when the window becomes
    // active; null leaves the focus alone.
    virtual juce::Component* firstField() { return nullptr; }
};
