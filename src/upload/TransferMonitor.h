#pragma once

#include <functional>

#include <juce_core/juce_core.h>

// What the user sees of a running network request or check: a status text, a
// progress value and a way to cancel. The program shows a modal window
// (TransferProgressWindow); tests install a scripted one. Every call comes
// from the message thread, but workEnded.
class TransferMonitor
{
public:
    virtual ~TransferMonitor() = default;

    virtual void setStatus(const juce::String& text) = 0;

    // Blocks (running the message loop) until poll reports a result or the user
    // cancels. poll is called every few tens of milliseconds with the progress
    // to show (a negative value means "busy"); it returns true and sets result
    // (1 success, -1 failure) once the work has ended. Returns that result, or
    // 0 when the user cancelled.
    using Poll = std::function<bool(double& progress, int& result)>;
    virtual int run(const Poll& poll) = 0;

    // Takes the window off the screen after a cancel, before the abort box.
    virtual void hide() = 0;

    // Called from the worker's thread the moment the work has ended, so the
    // waiting run() polls at once instead of at its next tick. Any thread.
    virtual void workEnded() {}
};

// Makes the monitor for one request: its window title and first message.
using TransferMonitorFactory =
    std::function<std::unique_ptr<TransferMonitor>(const juce::String& title, const juce::String& message)>;
