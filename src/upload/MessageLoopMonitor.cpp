#include "MessageLoopMonitor.h"

MessageLoopMonitor::~MessageLoopMonitor()
{
    stopTimer();
    cancelPendingUpdate();
}

void MessageLoopMonitor::check()
{
    if (currentPoll == nullptr || ended)
        return;
    double shown = 0.0;
    int r = 0;
    if (currentPoll(shown, r))
    {
        ended = true;
        result = r;
    }
    showProgress(shown);
}

int MessageLoopMonitor::run(const Poll& poll)
{
    currentPoll = poll;
    ended = false;
    result = 0;
    waitBegins();
    startTimer(50);
    check();
    // Each turn handles what is pending and otherwise sleeps about a
    // millisecond, so the end is seen within a millisecond of its message.
    while (! ended && mayWait())
        if (! juce::MessageManager::getInstance()->runDispatchLoopUntil(1))
            break;
    stopTimer();
    cancelPendingUpdate();
    currentPoll = nullptr;
    const int outcome = ended ? result : 0;
    waitEnds(outcome);
    return outcome;
}
