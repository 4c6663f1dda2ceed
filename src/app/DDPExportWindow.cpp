#include "DDPExportWindow.h"

#include "DDPExportJob.h"
#include "QuitRequest.h"
#include "base/Prompter.h"
#include "model/CDItem.h"

bool DDPExportWindow::exportSet(const CDItem& project, const juce::File& folder, bool writeCDText,
                                const juce::BlowFish* cipher, Prompter& prompter, TrackSources* sources)
{
    if (cipher == nullptr)
    {
        prompter.inform(Prompter::Icon::warning, "Error", "No cipher was given for the control files.");
        return false;
    }
    DDPExportJob job(project, folder, writeCDText, *cipher);
    bool completed = false;
    {
        DDPExportWindow window(job);
        completed = window.run();
    }
    // A set finished as the quit begins is not handed on to be reloaded.
    if (QuitRequest::hasBegun())
        return false;
    if (completed && job.succeeded())
    {
        if (sources != nullptr)
            *sources = job.getSources();
        return true;
    }
    if (completed)
        prompter.inform(Prompter::Icon::warning, "Error", job.getErrorText());
    else
        prompter.inform(Prompter::Icon::warning, "Ready", "User abort.");
    return false;
}

DDPExportWindow::DDPExportWindow(DDPExportJob& j) : job(j)
{
    window.reset(juce::LookAndFeel::getDefaultLookAndFeel().createAlertWindow(
        "Please wait...", {}, TRANS("Cancel"), {}, {}, juce::MessageBoxIconType::NoIcon, 0, nullptr));
    // Without buttons the user cannot interrupt the export.
    window->setEscapeKeyCancels(false);
    window->addProgressBarComponent(progress);
}

DDPExportWindow::~DDPExportWindow()
{
    stopTimer();
}

bool DDPExportWindow::run()
{
    job.start();
    progress = job.getProgress();
    window->setMessage(job.getStatus());
    window->enterModalState();
    startTimer(100);
    // Once the program quits the loop runs no more messages, the job's
    // result among them: the job is then stopped, and its destructor waits
    // for the worker to clear away what it wrote.
    while (! job.isFinished())
        if (! juce::MessageManager::getInstance()->runDispatchLoopUntil(5))
            break;
    stopTimer();
    if (! job.isFinished())
    {
        dismissed = true;
        job.requestStop();
    }
    window->exitModalState(1);
    window->setVisible(false);
    return ! dismissed;
}

void DDPExportWindow::timerCallback()
{
    if (! dismissed && ! window->isCurrentlyModal(false))
    {
        dismissed = true;
        job.requestStop();
    }
    progress = job.getProgress();
    window->setMessage(job.getStatus());
}
