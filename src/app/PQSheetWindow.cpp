#include "PQSheetWindow.h"

#include "PQSheetJob.h"

LevelMeter::Result PQSheetWindow::measure(const std::vector<LevelMeter::TrackRange>& ranges)
{
    PQSheetJob job(ranges);
    {
        PQSheetWindow window(job);
        window.run();
    }
    if (job.isFinished())
        return job.getResult();
    LevelMeter::Result stopped;
    stopped.outcome = LevelMeter::Result::Outcome::stopped;
    return stopped;
}

PQSheetWindow::PQSheetWindow(PQSheetJob& j) : job(j)
{
    window = std::make_unique<juce::AlertWindow>("PQ Sheet", "Measuring levels...", juce::MessageBoxIconType::NoIcon);
    window->addProgressBarComponent(progress);
    window->addButton("Stop", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    window->setEscapeKeyCancels(true);
}

PQSheetWindow::~PQSheetWindow()
{
    stopTimer();
}

void PQSheetWindow::run()
{
    job.start();
    window->enterModalState(true);
    startTimer(100);
    // Once the program quits the loop runs no more messages: the job is then
    // stopped, and its destructor waits for the worker.
    while (! job.isFinished())
        if (! juce::MessageManager::getInstance()->runDispatchLoopUntil(5))
            break;
    stopTimer();
    if (! job.isFinished())
        job.requestStop();
    if (window->isCurrentlyModal(false))
        window->exitModalState(0);
    window->setVisible(false);
}

void PQSheetWindow::timerCallback()
{
    // Stop (or Escape) ends the window's modal state: the job is asked to stop
    // and the loop goes on until its result arrives.
    if (! stopped && ! window->isCurrentlyModal(false))
    {
        stopped = true;
        job.requestStop();
        window->setMessage("Stopping...");
    }
    progress = job.getProgress();
}
