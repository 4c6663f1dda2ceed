#include "CheckDDPCommand.h"

#include "ExitStatus.h"
#include "model/CDItem.h"
#include "model/DDPSetLoader.h"
#include "model/TextRules.h"

namespace
{
// A text field of a line: control characters (tabs and line ends among them,
// which would break the columns) escaped.
std::string cell(const juce::String& text)
{
    return TextRules::escapeControlCharacters(text).toStdString();
}

std::string twoDigits(int v)
{
    return juce::String::formatted("%02d", v).toStdString();
}
}

int CheckDDPCommand::run(const juce::StringArray& arguments, std::ostream& out, std::ostream& err)
{
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile(arguments[0]);
    if (! folder.isDirectory())
    {
        err << "plindor: " << cell(arguments[0]) << " is not a folder.\n";
        return ExitStatus::refused;
    }

    // The same call and the same project as "Open DDP" and --pq-sheet; a set
    // refused by its checksums still shows what its control files say.
    CDItem project;
    const auto outcome = DDPSetLoader::load(folder, project);
    const auto& read = outcome.read;

    if (read.ok)
    {
        // Track numbers of the project's text getters count index-1 rows,
        // as the set's track numbers do. A track's ISRC stands on its first
        // entry only, as the project keeps it.
        // A track's texts are looked up once, on its first entry: each
        // lookup walks the rows.
        out << "track\tindex\tstart\tlength\tisrc\ttitle\tperformer\n";
        int textsOf = -1;
        std::string title, performer;
        for (size_t i = 0; i < read.audioEntries.size(); ++i)
        {
            const auto& e = read.audioEntries[i];
            const auto end = i + 1 < read.audioEntries.size() ? read.audioEntries[i + 1].time : read.audioLeadOut;
            if (e.track != textsOf)
            {
                textsOf = e.track;
                title = cell(project.getTitle(e.track));
                performer = cell(project.getPerformer(e.track));
            }
            out << twoDigits(e.track) << '\t' << twoDigits(e.index) << '\t' << e.time.toString() << '\t'
                << (end - e.time).toString() << '\t' << cell(e.isrc) << '\t' << title << '\t' << performer << '\n';
        }
        out << "mcn\t" << cell(read.mcn) << '\n';
        out << "leadout\t" << read.audioLeadOut.toString() << '\n';
    }
    for (auto& f : outcome.verification.files)
        out << "checksum\t" << DDPSetVerifier::statusWord(f.status) << '\t' << cell(f.name) << '\n';
    out.flush();

    for (auto& w : outcome.warnings)
        err << "warning: " << cell(w) << '\n';
    for (auto& w : outcome.summary.isrcNotes())
        err << "warning: " << cell(w) << '\n';
    if (! outcome.ok)
    {
        err << "plindor: " << cell(outcome.error) << '\n';
        return ExitStatus::refused;
    }
    return ExitStatus::ok;
}
