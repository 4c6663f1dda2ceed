#pragma once

#include <functional>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

// The window of a job that a person may stop (opening a DDP set, exporting
// tracks): a progress bar, the job's status line and a "Stop" button
// (Escape too). It runs a modal loop while the job works on its own thread,
// polls the bar and the status ten times a second and closes once the job's
// result has arrived. Stop (or the window dismissed any other way) asks the
// job to stop and keeps the loop running until the job has ended, so the
// job's result is always the one shown.
class JobProgressWindow : private juce::Timer
{
public:
    struct Job
    {
        std::function<void()> start;
        std::function<double()> progress;       // 0..1, or -1 for a busy bar
        std::function<juce::String()> status;
        std::function<bool()> finished;         // the result has arrived
        std::function<void()> requestStop;
    };

    // False when the loop ended before the job's result arrived (the program
    // is quitting); the job has been asked to stop then.
    static bool run(const juce::String& title, const Job& job);

private:
    JobProgressWindow(const juce::String& title, const Job& job);
    ~JobProgressWindow() override;
    bool loop();
    void timerCallback() override;

    const Job& job;
    double progress = 0.0;
    bool stopAsked = false;
    std::unique_ptr<juce::AlertWindow> window;
};
