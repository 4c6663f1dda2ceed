/*
 * Blocks the calling job while a named hold file exists in the folder PLINDOR_JOB_HOLDS names,
 * polling every 20 ms.
 */
#include "JobHold.h"

#include <juce_core/juce_core.h>

void JobHold::at(const char* name, const std::function<bool()>& keepWaiting)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable("PLINDOR_JOB_HOLDS", {});
    if (folder.isEmpty() || ! juce::File::isAbsolutePath(folder))
        return;
    const auto file = juce::File(folder).getChildFile(juce::String(name) + ".hold");
    // The deadline is fixed before waiting, so a hold never lasts past maxHoldMs.
    const double until = juce::Time::getMillisecondCounterHiRes() + maxHoldMs;
    while (file.exists() && juce::Time::getMillisecondCounterHiRes() < until)
    {
        if (keepWaiting && ! keepWaiting())
            return;
        juce::Thread::sleep(20);
    }
}
