#pragma once

#include <juce_events/juce_events.h>

#include "TransferMonitor.h"

// Waits for a network request or a check by running the message loop, as a
// modal window does, without a window of its own: the work's end is picked
// up the moment the worker reports it (workEnded posts a message to the
// message thread), and progress on a 50 ms tick. The progress window builds
// on it; without a display it is the wait itself.
class MessageLoopMonitor : public TransferMonitor, private juce::Timer, private juce::AsyncUpdater
{
public:
    MessageLoopMonitor() = default;
    ~MessageLoopMonitor() override;

    void setStatus(const juce::String&) override {}
    int run(const Poll& poll) override;
    void hide() override {}
    void workEnded() override { triggerAsyncUpdate(); }

protected:
    // Hooks for a window, all on the message thread: the wait begins; whether
    // it may go on (false once the user has closed the window, which is a
    // cancel); each progress value polled; the wait is over with a result.
    virtual void waitBegins() {}
    virtual bool mayWait() { return true; }
    virtual void showProgress(double) {}
    virtual void waitEnds(int /*result*/) {}

private:
    void timerCallback() override { check(); }
    void handleAsyncUpdate() override { check(); }
    void check();

    Poll currentPoll;
    bool ended = false;
    int result = 0;
};
