/*
 * Acts as a progress window for tests: run polls the transfer every 10 ms until it ends or the
 * shared Script decides to press Cancel. The Script collects titles, statuses, runs and hides
 * across every monitor that settings creates, so it must outlive them all.
 */
#include "ScriptedMonitor.h"

int ScriptedMonitor::run(const Poll& poll)
{
    // Runs are counted over all monitors sharing the script, starting from 1, which is what
    // cancelInRun compares against.
    const int thisRun = ++s.runs;
    const auto start = juce::Time::getMillisecondCounter();
    for (;;)
    {
        double progress = 0;
        int result = 0;
        const bool ended = poll(progress, result);
        // The highest progress is recorded before the end check, so the final poll counts too.
        s.highestProgress = juce::jmax(s.highestProgress, progress);
        if (ended)
            return result;
        const bool cancel = (s.cancelAtProgress >= 0 && progress >= s.cancelAtProgress)
                         || (s.cancelInRun == thisRun
                             && juce::Time::getMillisecondCounter() - start >= (juce::uint32) s.cancelAfterMs);
        if (cancel)
        {
            s.cancelPressedAt = juce::Time::getMillisecondCounter();
            // A cancel returns 0 instead of a polled result and records when it was pressed.
            return 0;
        }
        juce::Thread::sleep(10);
    }
}

TransferSettings ScriptedMonitor::settings(Script& script, double timeScale)
{
    TransferSettings t;
    t.timeScale = timeScale;
    // The script is captured by reference; each window created adds its title and then shares the
    // same script.
    t.makeMonitor = [&script](const juce::String& title, const juce::String&) {
        script.titles.add(title);
        return std::make_unique<ScriptedMonitor>(script);
    };
    return t;
}
