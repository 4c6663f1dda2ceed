#pragma once

#include <atomic>
#include <memory>

#include <juce_events/juce_events.h>

// Runs the message loop of a test until what it waits for has happened,
// never for a fixed time: on a loaded machine the window manager, posted
// messages and timers all come late.
class MessagePump
{
public:
    static constexpr int defaultTimeoutMs = 10000;

    // Runs the message loop until the condition holds, for at most the
    // timeout; says whether it holds. The condition is checked before the
    // loop first runs.
    template <typename Condition>
    static bool until(Condition&& condition, int timeoutMs = defaultTimeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        for (;;)
        {
            if (condition())
                return true;
            if (juce::Time::getMillisecondCounter() >= end)
                return condition();
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        }
    }

    // Runs the message loop until every message posted before the call has
    // been handled (the queue is first in, first out: a message posted now
    // runs after them).
    static bool drain(int timeoutMs = defaultTimeoutMs)
    {
        auto ran = std::make_shared<std::atomic<bool>>(false);
        juce::MessageManager::callAsync([ran] { *ran = true; });
        return until([&] { return ran->load(); }, timeoutMs);
    }

    // Runs the message loop until a timer of the given interval, started
    // now, has fired the given number of times: every timer of that interval
    // already running has had about as many turns.
    static bool timerTicks(int count, int intervalMs, int timeoutMs = defaultTimeoutMs)
    {
        struct Counter : juce::Timer
        {
            int ticks = 0;
            void timerCallback() override { ++ticks; }
        } counter;
        counter.startTimer(intervalMs);
        const bool reached = until([&] { return counter.ticks >= count; }, timeoutMs);
        counter.stopTimer();
        return reached;
    }
};
