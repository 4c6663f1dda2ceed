#pragma once

#include "upload/TransferSession.h"

// A progress window for tests: records what it was told and presses "Cancel"
// when its script says so. One Script serves every window of a request.
class ScriptedMonitor : public TransferMonitor
{
public:
    struct Script
    {
        // Press "Cancel" once the progress reaches this share (negative: never)...
        double cancelAtProgress = -1.0;
        // ...or this many milliseconds into the given wait (counted over all
        // windows of the script from 1; 0: never).
        int cancelInRun = 0;
        int cancelAfterMs = 0;

        juce::StringArray titles, statuses;
        int runs = 0, hides = 0;
        double highestProgress = 0;
        juce::uint32 cancelPressedAt = 0;
    };

    explicit ScriptedMonitor(Script& script) : s(script) {}

    void setStatus(const juce::String& text) override { s.statuses.add(text); }
    int run(const Poll& poll) override;
    void hide() override { ++s.hides; }

    // Transfer settings whose windows follow script, with short time limits.
    static TransferSettings settings(Script& script, double timeScale = 0.1);

private:
    Script& s;
};
