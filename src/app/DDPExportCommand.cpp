/*
 * Runs a DDPExportJob behind the progress window and turns its result into a return value and an
 * error box, handing the tracks' sources to the caller only after success.
 */
#include "DDPExportCommand.h"

#include "DDPExportJob.h"
#include "JobProgressWindow.h"
#include "base/Prompter.h"

bool DDPExportCommand::run(const CDItem& project, const juce::File& folder, bool writeCDText,
                           const juce::BlowFish* cipher, Prompter& prompter, TrackSources* sources)
{
    // Refused before any job is made, since the job needs a cipher to copy.
    if (cipher == nullptr)
    {
        prompter.inform(Prompter::Icon::warning, "Error", "No cipher was given for the control files.");
        return false;
    }
    DDPExportJob job(project, folder, writeCDText, *cipher);
    // A set finished as the quit begins is not handed on to be reloaded.
    if (! JobProgressWindow::run(title, job, JobProgressWindow::Stop::never))
        return false;
    if (job.succeeded())
    {
        if (sources != nullptr)
            *sources = job.getSources();
        return true;
    }
    prompter.inform(Prompter::Icon::warning, "Error", job.getErrorText());
    return false;
}
