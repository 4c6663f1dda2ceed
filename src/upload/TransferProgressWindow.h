#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "MessageLoopMonitor.h"

// The modal progress window of a network request or a check: an alert window
// with a status message, a progress bar and a "Cancel" button (also Escape).
// While it is modal the message loop runs (MessageLoopMonitor): the worker's
// end closes it at once, progress is polled on a tick, and the worker never
// touches the window.
class TransferProgressWindow : public MessageLoopMonitor
{
public:
    // progressValue is the double the bar shows; windowSlot (may be null) holds
    // the window while it exists.
    TransferProgressWindow(const juce::String& title, const juce::String& message, double& progressValue,
                           juce::AlertWindow** windowSlot = nullptr);
    ~TransferProgressWindow() override;

    void setStatus(const juce::String& text) override;
    void hide() override;

    juce::AlertWindow& getWindow() { return *window; }

private:
    void waitBegins() override;
    bool mayWait() override;
    void showProgress(double value) override { progressValue = value; }
    void waitEnds(int result) override;

    std::unique_ptr<juce::AlertWindow> window;
    double& progressValue;
    juce::AlertWindow** slot;
    juce::Component::SafePointer<juce::Component> focusBefore;

    JUCE_DECLARE_NON_COPYABLE(TransferProgressWindow)
};
