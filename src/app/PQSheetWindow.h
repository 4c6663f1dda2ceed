#pragma once

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "report/LevelMeter.h"

class PQSheetJob;

// The window of the PQ sheet's level measurement: "Measuring levels...", a
// progress bar and Stop. It runs a modal loop while the job (PQSheetJob)
// measures on its own thread, polls the bar ten times a second and closes
// once the job's result has arrived. Stop (or the window dismissed) asks the
// job to stop and waits for the result, which then says "stopped".
class PQSheetWindow : private juce::Timer
{
public:
    static LevelMeter::Result measure(const std::vector<LevelMeter::TrackRange>& ranges);

private:
    explicit PQSheetWindow(PQSheetJob& job);
    ~PQSheetWindow() override;

    void run();
    void timerCallback() override;

    PQSheetJob& job;
    double progress = 0.0;
    bool stopped = false;
    std::unique_ptr<juce::AlertWindow> window;
};
