/*
 * Shows a modal progress box for a WorkerJob and keeps it up until the job ends or a quit is under
 * way. run() builds the window, and loop() starts the job and pumps messages while a 100 ms timer
 * copies the progress and status into the box. Every stop gesture goes through stopAsked(), and
 * every sign of quitting goes through quitAsked().
 */
#include "JobProgressWindow.h"

#include "QuitRequest.h"
#include "base/WorkerJob.h"

// The alert window with Escape and the close button handed to the window's
// rule instead of ending its modal state.
class JobProgressWindow::Box : public juce::AlertWindow
{
public:
    Box(const juce::String& title, std::function<void()> stop)
        : juce::AlertWindow(title, {}, juce::MessageBoxIconType::NoIcon), onStop(std::move(stop))
    {
        // Escape no longer ends the alert window's modal state, so keyPressed can send it to
        // onStop instead.
        setEscapeKeyCancels(false);
    }

private:
    bool keyPressed(const juce::KeyPress& key) override
    {
        if (key.isKeyCode(juce::KeyPress::escapeKey))
        {
            onStop();
            return true;
        }
        return juce::AlertWindow::keyPressed(key);
    }

    void userTriedToCloseWindow() override { onStop(); }

    std::function<void()> onStop;
};

bool JobProgressWindow::run(const juce::String& title, WorkerJob& job, Stop stop)
{
    JobProgressWindow window(title, job, stop);
    return window.loop();
}

JobProgressWindow::JobProgressWindow(const juce::String& title, WorkerJob& j, Stop stop)
    : job(j), canStop(stop == Stop::allowed)
{
    window = std::make_unique<Box>(title, [this] { stopAsked(); });
    window->addProgressBarComponent(progress);
    if (canStop)
    {
        window->addButton(stopText, 0);
        // Stop is the only button added to the box, so every button found is Stop. Its click is
        // replaced so that it asks the job to stop rather than ending the modal state.
        for (auto* child : window->getChildren())
            if (auto* button = dynamic_cast<juce::Button*>(child))
                button->onClick = [this] { stopAsked(); };
    }
}

JobProgressWindow::~JobProgressWindow()
{
    stopTimer();
}

bool JobProgressWindow::loop()
{
    job.start();
    refresh();
    window->enterModalState(true);
    startTimer(100);
    while (job.isRunning())
    {
        if (! quitting && quitRequested())
            quitAsked();
        // Once the program quits, the loop runs no more messages, the job's
        // result among them: the caller's job then waits for its worker.
        if (! juce::MessageManager::getInstance()->runDispatchLoopUntil(5))
            break;
    }
    stopTimer();
    // A job still running here means the dispatch loop ended for a quit, so this case counts as
    // quitting too.
    if (! quitting && (quitRequested() || job.isRunning()))
        quitAsked();
    if (window->isCurrentlyModal(false))
        window->exitModalState(0);
    window->setVisible(false);
    return ! quitting;
}

bool JobProgressWindow::quitRequested() const
{
    // A box that is no longer modal was dismissed from outside, which is how a quit request
    // reaches this loop.
    return QuitRequest::hasBegun() || ! window->isCurrentlyModal(false);
}

void JobProgressWindow::timerCallback()
{
    refresh();
}

void JobProgressWindow::refresh()
{
    progress = job.getProgress();
    window->setMessage(stopping ? juce::String(stoppingText) : job.getStatus());
}

void JobProgressWindow::stopAsked()
{
    if (! canStop || stopping)
        return;
    stopping = true;
    job.requestStop();
    refresh();
}

void JobProgressWindow::quitAsked()
{
    quitting = true;
    job.requestStop();
    stopping = canStop;
    refresh();
}
