#pragma once

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

class WorkerJob;

// The window of every long job that shows a bar (the finish's "Please
// wait...", opening a DDP set, exporting tracks, measuring a PQ sheet's
// levels): a title, the job's status line, its bar and, where the job can
// stop, "Stop". It starts the job, runs a modal loop that polls the bar and
// the status ten times a second, and closes once the job's result has
// arrived.
//
// One rule for every way out of it:
// - Stop, Escape and the window's close button ask a job that can stop to
//   stop: the window says "Stopping..." and stays until the job has ended,
//   so the caller always gets the job's own result. Where the job cannot
//   stop, Escape and the close button are ignored.
// - A quit request (QuitRequest dismisses every modal loop) asks any job to
//   stop and ends the window as soon as the job has ended or the message
//   loop stops; the caller is told that the program is quitting, hands
//   nothing on and leaves, and the job's destruction waits for its worker.
class JobProgressWindow : private juce::Timer
{
public:
    enum class Stop { allowed, never };

    // Runs the job behind the window. True when its result has arrived and
    // the program goes on; false when the program is quitting.
    static bool run(const juce::String& title, WorkerJob& job, Stop stop);

    // Texts of the window.
    static constexpr const char* stopText = "Stop";
    static constexpr const char* stoppingText = "Stopping...";

private:
    class Box;

    JobProgressWindow(const juce::String& title, WorkerJob& job, Stop stop);
    ~JobProgressWindow() override;

    bool loop();
    void timerCallback() override;
    void refresh();
    // Stop, Escape or the close button.
    void stopAsked();
    // The modal loop was dismissed, or the quit has begun.
    void quitAsked();
    bool quitRequested() const;

    WorkerJob& job;
    const bool canStop;
    double progress = 0.0;
    bool stopping = false;
    bool quitting = false;
    std::unique_ptr<Box> window;
};
