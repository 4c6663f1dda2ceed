/*
 * Drives opening a DDP image set: run asks for a folder and runs a DDPOpenJob behind the progress
 * window, then handOver decides from the loader's outcome whether the set is refused, needs the
 * person's consent, or replaces the project. refusalText and summaryText build the two boxes'
 * texts with "\r\n" line ends. The open project changes only at the end of handOver, after every
 * refusal and question has passed.
 */
#include "DDPOpenCommand.h"

#include "DDPOpenJob.h"
#include "JobProgressWindow.h"
#include "base/Prompter.h"
#include "model/CDItem.h"
#include "model/OpenedCDText.h"

namespace
{
using Verifier = DDPSetVerifier;

// One file's line as "<name>: <status word>", followed by " (<detail>)" only when the detail is
// not empty.
juce::String fileLine(const Verifier::FileResult& f)
{
    juce::String line = f.name + ": " + Verifier::statusWord(f.status);
    if (f.detail.isNotEmpty())
        line << " (" << f.detail << ")";
    return line;
}
}

juce::String DDPOpenCommand::refusalText(const juce::File& folder, const DDPSetLoader::Outcome& outcome)
{
    juce::String text = "The DDP image set in " + folder.getFullPathName() + " cannot be opened.";
    const auto& report = outcome.verification;
    // A damaged set lists only its mismatched and missing files; ok and unlisted ones are left
    // out.
    if (report.outcome == Verifier::Outcome::damaged)
    {
        text << " These files of it are damaged or missing:\r\n";
        for (const auto& f : report.files)
            if (f.status == Verifier::Status::mismatch || f.status == Verifier::Status::missing)
                text << "\r\n" << fileLine(f);
        return text;
    }
    // A list error with its own text is given in place of the loader's error, not beside it.
    if (report.outcome == Verifier::Outcome::listError && report.error.isNotEmpty())
        return text + "\r\n\r\n" + report.error;
    if (outcome.error.isNotEmpty())
        text << "\r\n\r\n" << outcome.error;
    return text;
}

juce::String DDPOpenCommand::summaryText(const DDPSetLoader::Outcome& outcome)
{
    juce::String text = outcome.summary.describe().trimEnd().replace("\n", "\r\n");
    const auto& report = outcome.verification;
    text << "\r\n\r\nChecksums: ";
    switch (report.outcome)
    {
        case Verifier::Outcome::sound:
        {
            int ok = 0;
            for (const auto& f : report.files)
                ok += f.status == Verifier::Status::ok ? 1 : 0;
            // Counts only ok files: with three ok and one unlisted the line says "OK, 3 files
            // verified against ...", and the unlisted one is named on its own line.
            text << "OK, " << ok << (ok == 1 ? " file" : " files") << " verified against "
                 << report.listNames.joinIntoString(", ") << ".";
            const auto unlisted = report.unlistedFiles();
            if (! unlisted.isEmpty())
                text << "\r\nNot in any checksum list: " << unlisted.joinIntoString(", ") << ".";
            break;
        }
        case Verifier::Outcome::noList: text << "not verified: the set has no checksum list."; break;
        // Any other outcome is reported as not verified, with no detail.
        default: text << "not verified."; break;
    }
    return text;
}

bool DDPOpenCommand::handOver(const juce::File& folder, const DDPSetLoader::Outcome& outcome, CDItem& loaded,
                              CDItem& project, OpenedCDText& openedText, const std::function<void()>& emptyProject,
                              Prompter& prompter)
{
    // A stop is checked before the refusal, so a stopped load gets its own box rather than a list
    // of bad files.
    if (outcome.stopped)
    {
        prompter.inform(Prompter::Icon::warning, title, "The check was stopped; the DDP image set was not opened.");
        return false;
    }
    if (! outcome.ok || outcome.verification.refusesSet())
    {
        prompter.error(refusalText(folder, outcome));
        return false;
    }

    // A set that cannot be verified opens only when the person says so.
    if (outcome.verification.outcome == Verifier::Outcome::noList)
    {
        Prompter::Request r;
        r.icon = Prompter::Icon::warning;
        r.title = title;
        r.message = juce::String(Verifier::noListText) + "\r\n\r\nOpen it all the same?";
        r.buttons = { "Open", "Cancel" };
        // Return picks Open and Escape picks Cancel; any answer but button 0 keeps the open
        // project.
        r.returnKeyButton = 0;
        r.escapeKeyButton = 1;
        if (prompter.show(r).button != 0)
            return false;
    }

    // Everything else the loader found odd, as it says it (the no-list
    // sentence was the question above).
    juce::StringArray warnings;
    for (const auto& w : outcome.warnings)
        if (w != Verifier::noListText)
            warnings.add(w);
    if (! warnings.isEmpty())
        prompter.warning(warnings.joinIntoString("\r\n\r\n"));

    // Runs before the copy, so what the caller clears cannot touch what the set brings in.
    emptyProject();
    project.copyFrom(loaded);
    // The set's CD-TEXT as it was read goes to openedText together with the filled project.
    openedText.open(loaded.originalCDText, project);

    prompter.inform(Prompter::Icon::info, "DDP Image Set", summaryText(outcome));
    return true;
}

bool DDPOpenCommand::run(CDItem& project, OpenedCDText& openedText, const std::function<void()>& emptyProject,
                         Prompter& prompter)
{
    const juce::File folder = prompter.chooseFolder("Open DDP Image Set...");
    // An empty File means the folder choice was cancelled; nothing else happens.
    if (folder == juce::File())
        return false;

    DDPOpenJob job(folder);
    // The window sees the job only through these callbacks, which capture the job and the folder
    // by reference and are used only within this call.
    JobProgressWindow::Job view;
    view.start = [&] { job.start(); };
    view.progress = [&] { return job.getProgress(); };
    // The status line stays the same for the whole job and names only the folder.
    view.status = [&] { return juce::String("Verifying ") + folder.getFileName() + "..."; };
    view.finished = [&] { return job.isFinished(); };
    view.requestStop = [&] { job.requestStop(); };
    if (! JobProgressWindow::run(title, view))
        return false;  // the program is quitting

    return handOver(folder, job.getOutcome(), job.getProject(), project, openedText, emptyProject, prompter);
}
