/*
 * Runs the WAV export of a project's tracks from start to finish on the message thread. It takes a
 * folder from the prompter, lists which planned file names already exist there and asks before
 * replacing them, then runs a TrackWavExportJob behind a progress window. After the window
 * returns, the job's track count, its written names and its outcome pick one of three closing
 * messages. It returns true only for the done outcome.
 */
#include "TrackExportCommand.h"

#include "JobProgressWindow.h"
#include "TrackWavExport.h"
#include "TrackWavExportJob.h"
#include "base/Prompter.h"
#include "model/CDItem.h"

bool TrackExportCommand::run(const CDItem& project, Prompter& prompter)
{
    // A project without rows has nothing to export, so no folder is asked for.
    if (project.items.isEmpty())
        return false;
    const juce::File folder = prompter.chooseFolder("Export Tracks as WAV to...");
    // A default-constructed File is what the prompter returns when no folder was chosen.
    if (folder == juce::File())
        return false;

    // The job copies the project's rows here, so later edits to the project do not change what is
    // written.
    TrackWavExportJob job(project, folder);

    juce::StringArray existing;
    // The tracks are planned again only to learn their file names; a name already in the folder
    // would be replaced by the rename at the end of its track's export.
    for (const auto& track : TrackWavExport::plan(project))
        if (folder.getChildFile(track.fileName).exists())
            existing.add(track.fileName);
    if (! existing.isEmpty())
    {
        if (! prompter.askYesNo(title, "The folder " + folder.getFullPathName()
                                           + " already holds files of these names:\r\n\r\n"
                                           + existing.joinIntoString("\r\n") + "\r\n\r\nReplace them?"))
            return false;
    }

    if (! JobProgressWindow::run(title, job, JobProgressWindow::Stop::allowed))
        return false;  // the program is quitting: the job stops as it goes

    // Example: with 12 tracks and a stop during the fifth, four renamed files make done 4, and the
    // message reads 4 of 12.
    const int total = job.getTrackCount();
    const int done = job.getWritten().size();
    const juce::String where = folder.getFullPathName();
    switch (job.getOutcome())
    {
        case JobOutcome::done:
            prompter.inform(Prompter::Icon::info, title,
                            juce::String(done) + (done == 1 ? " track was" : " tracks were") + " written to " + where
                                + ".");
            return true;
        case JobOutcome::stopped:
            prompter.inform(Prompter::Icon::warning, title,
                            "The export was stopped: " + juce::String(done) + " of " + juce::String(total)
                                + " tracks were written to " + where + "; the unfinished file was removed.");
            return false;
        case JobOutcome::failed:
        default:
            prompter.error(job.getErrorText() + "\r\n\r\n" + juce::String(done) + " of " + juce::String(total)
                           + " tracks were written to " + where + "; the unfinished file was removed.");
            return false;
    }
}
