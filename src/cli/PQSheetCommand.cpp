/*
 * Turns a DDP folder into a PQ sheet PDF in four steps, any of which can end the run with status
 * 1. It loads and verifies the set into a fresh CDItem, measures levels over the track ranges the
 * project yields, builds the sheet from the project and applies the levels, then writes the PDF.
 * Loader warnings and ISRC notes reach the error stream even when the load then fails.
 */
#include "PQSheetCommand.h"

#include "ExitStatus.h"
#include "base/ProgramName.h"
#include "model/CDItem.h"
#include "model/DDPSetLoader.h"
#include "model/TextRules.h"
#include "report/LevelMeter.h"
#include "report/PQSheet.h"
#include "report/PQSheetWriter.h"

int PQSheetCommand::run(const juce::StringArray& arguments, std::ostream& out, std::ostream& err)
{
    // Both paths resolve against the working directory; an absolute argument stays as given.
    const auto here = juce::File::getCurrentWorkingDirectory();
    const auto folder = here.getChildFile(arguments[0]);
    const auto pdf = here.getChildFile(arguments[1]);
    // Each refusal escapes control characters and returns 1, so every early return below is a
    // single line.
    auto refuse = [&err](const juce::String& reason) {
        err << "plindor: " << TextRules::escapeControlCharacters(reason).toStdString() << "\n";
        return ExitStatus::refused;
    };
    if (! folder.isDirectory())
        return refuse(folder.getFullPathName() + " is not a folder.");

    // Read and verified exactly as --check-ddp and "Open DDP" do, into the same project.
    CDItem project;
    const auto loaded = DDPSetLoader::load(folder, project);
    auto warn = [&err](const juce::String& w) {
        err << "warning: " << TextRules::escapeControlCharacters(w).toStdString() << "\n";
    };
    for (const auto& w : loaded.warnings)
        warn(w);
    for (const auto& w : loaded.summary.isrcNotes())
        warn(w);
    if (! loaded.ok)
        return refuse(loaded.error.isNotEmpty() ? loaded.error : juce::String("The DDP image set cannot be read."));

    std::vector<LevelMeter::TrackRange> ranges;
    juce::String error;
    // The error text is filled only when this returns false.
    if (! LevelMeter::rangesOfProject(project, ranges, error))
        return refuse("The levels cannot be measured: " + error);
    const auto levels = LevelMeter::measure(ranges);
    if (! levels.measured())
        return refuse("The levels cannot be measured: " + levels.errorText);

    auto sheet = PQSheet::fromProject(project, folder, ProgramName::withVersion());
    sheet.applyLevels(levels.tracks, levels.disc);
    int pages = 0;
    if (! PQSheetWriter::write(sheet, pdf, error, &pages))
        return refuse(error);
    // Prints the path, a tab and the count that write() set through the pointer, for example "3
    // pages", or "1 page" for a single page.
    out << pdf.getFullPathName().toStdString() << "\t" << pages << (pages == 1 ? " page" : " pages") << "\n";
    return ExitStatus::ok;
}
