#include "DDPExportWindow.h"

#include "DDPExportJob.h"
#include "base/Prompter.h"
#include "model/CDItem.h"

bool DDPExportWindow::exportSet(const CDItem& project, const juce::File& folder, bool writeCDText,
                                const juce::BlowFish* cipher, Prompter& prompter)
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
    if (completed && job.succeeded())
        return true;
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
    while (! job.isFinished())
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    stopTimer();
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
