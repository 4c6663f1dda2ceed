#include "JobProgressWindow.h"

bool JobProgressWindow::run(const juce::String& title, const Job& job)
{
    JobProgressWindow window(title, job);
    return window.loop();
}

JobProgressWindow::JobProgressWindow(const juce::String& title, const Job& j) : job(j)
{
    window = std::make_unique<juce::AlertWindow>(title, juce::String(), juce::MessageBoxIconType::NoIcon);
    window->addProgressBarComponent(progress);
    window->addButton("Stop", 1, juce::KeyPress(juce::KeyPress::escapeKey));
    window->setEscapeKeyCancels(false);
}

JobProgressWindow::~JobProgressWindow()
{
    stopTimer();
}

bool JobProgressWindow::loop()
{
    job.start();
    progress = job.progress();
    window->setMessage(job.status());
    window->enterModalState(true);
    startTimer(100);
    bool arrived = true;
    while (! job.finished())
    {
        if (! juce::MessageManager::getInstance()->runDispatchLoopUntil(5))
        {
            arrived = false;
            break;
        }
    }
    stopTimer();
    if (! arrived)
        job.requestStop();
    if (window->isCurrentlyModal(false))
        window->exitModalState(0);
    window->setVisible(false);
    return arrived;
}

void JobProgressWindow::timerCallback()
{
    // "Stop" ends the window's modal state: the job is asked to stop, and
    // the window stays up, saying so, until the job has ended.
    if (! stopAsked && ! window->isCurrentlyModal(false))
    {
        stopAsked = true;
        job.requestStop();
        window->setVisible(true);
    }
    progress = job.progress();
    window->setMessage(stopAsked ? juce::String("Stopping...") : job.status());
}
