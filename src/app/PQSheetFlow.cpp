/*
 * Produces a PQ sheet PDF for the project through replaceable hooks. The constructor installs
 * default hooks for measuring behind a progress window and opening the file in a desktop viewer.
 * run then goes step by step: it finishes the project, builds the sheet, measures the levels, asks
 * for a file, writes it and offers to open it. Every refusal, stop, cancel or failure ends the
 * flow with File(). Only a stop ends it without an error box.
 */
#include "PQSheetFlow.h"

#include "JobProgressWindow.h"
#include "PQSheetJob.h"
#include "base/ProgramName.h"
#include "base/Prompter.h"
#include "model/CDItem.h"
#include "report/PQSheet.h"
#include "report/PQSheetWriter.h"

PQSheetFlow::PQSheetFlow(CDItem& p, Prompter& pr) : project(p), prompter(pr)
{
    // Defaults only; a test can assign its own hooks before calling run.
    measureLevels = [](const std::vector<LevelMeter::TrackRange>& ranges) { return measureInWindow(ranges); };
    openFile = [](const juce::File& f) { return openWithDesktopViewer(f); };
    program = programName();
}

juce::String PQSheetFlow::programName()
{
    return ProgramName::withVersion();
}

LevelMeter::Result PQSheetFlow::measureInWindow(const std::vector<LevelMeter::TrackRange>& ranges)
{
    PQSheetJob job(ranges);
    if (JobProgressWindow::run(title, job, JobProgressWindow::Stop::allowed))
        return job.getLevels();
    // The program is quitting: nothing more is written.
    LevelMeter::Result stopped;
    stopped.outcome = LevelMeter::Result::Outcome::stopped;
    return stopped;
}

bool PQSheetFlow::openWithDesktopViewer(const juce::File& file)
{
    juce::ChildProcess viewer;
    // xdg-open is tried first; start reports only whether the process launched, not whether a
    // viewer opened the file. When it cannot be launched, the file is opened with the platform's
    // default handler.
    if (viewer.start(juce::StringArray { "xdg-open", file.getFullPathName() }, 0))
        return true;
    return file.startAsProcess();
}

bool PQSheetFlow::measure(PQSheet& sheet)
{
    std::vector<LevelMeter::TrackRange> ranges;
    juce::String error;
    if (! LevelMeter::rangesOfProject(project, ranges, error))
    {
        prompter.error("The levels cannot be measured: " + error);
        return false;
    }
    const auto result = measureLevels(ranges);
    // A stop has already been seen in the progress window, so no error box is shown for it.
    if (result.outcome == LevelMeter::Result::Outcome::stopped)
        return false;
    if (! result.measured())
    {
        prompter.error("The levels cannot be measured: " + result.errorText);
        return false;
    }
    sheet.applyLevels(result.tracks, result.disc);
    return true;
}

juce::File PQSheetFlow::run()
{
    if (project.items.isEmpty())
        return {};
    // The hook is optional: when it is unset, the project is used as it stands.
    if (finishProject && ! finishProject())
        return {};

    // Without a setFolder hook, the sheet gets an empty File for the folder.
    auto sheet = PQSheet::fromProject(project, setFolder ? setFolder() : juce::File(), program);
    if (! measure(sheet))
        return {};

    auto file = prompter.chooseFileToSave("Save PQ Sheet as...", "*.pdf", PQSheet::defaultFileName(sheet.albumTitle));
    // An empty File means the chooser was cancelled.
    if (file == juce::File())
        return {};
    // The extension is forced: "disc" becomes "disc.pdf" and "disc.txt" becomes "disc.pdf".
    if (! file.hasFileExtension("pdf"))
        file = file.withFileExtension("pdf");

    juce::String error;
    if (! PQSheetWriter::write(sheet, file, error))
    {
        prompter.error(error);
        return {};
    }
    // The written file is returned whether or not it is opened, and even when no viewer starts.
    if (prompter.askYesNo(title, "The PQ sheet was saved as " + file.getFullPathName()
                                          + ".\r\n\r\nOpen it with the desktop's viewer?"))
        if (! openFile(file))
            prompter.warning("No viewer could be started for " + file.getFullPathName() + ".");
    return file;
}
