#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "TransferMonitor.h"

// The modal progress window of a network request or a check: an alert window
// with a status message, a progress bar and a "Cancel" button (also Escape).
// A timer on the message thread polls the work for its end and its progress,
// so the worker never touches the window.
class TransferProgressWindow : public TransferMonitor, private juce::Timer
{
public:
    // progressValue is the double the bar shows; windowSlot (may be null) holds
    // the window while it exists.
    TransferProgressWindow(const juce::String& title, const juce::String& message, double& progressValue,
                           juce::AlertWindow** windowSlot = nullptr);
    ~TransferProgressWindow() override;

    void setStatus(const juce::String& text) override;
    int run(const Poll& poll) override;
    void hide() override;

    juce::AlertWindow& getWindow() { return *window; }

private:
    void timerCallback() override;

    std::unique_ptr<juce::AlertWindow> window;
    double& progressValue;
    juce::AlertWindow** slot;
    Poll currentPoll;

    JUCE_DECLARE_NON_COPYABLE(TransferProgressWindow)
};
