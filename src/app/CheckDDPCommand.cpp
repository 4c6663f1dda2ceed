#include "CheckDDPCommand.h"

#include "CommandLine.h"
#include "model/CDItem.h"
#include "model/DDPSetLoader.h"

namespace
{
// A text field of a line: tabs and line ends would break the columns.
std::string cell(const juce::String& text)
{
    return text.replaceCharacters("\t\r\n", "   ").toStdString();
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
        err << "plindor: " << arguments[0].toStdString() << " is not a folder.\n";
        return CommandLine::exitRefused;
    }

    CDItem project;
    const auto outcome = DDPSetLoader::load(folder, project);
    const auto& read = outcome.read;

    if (read.ok)
    {
        // A damaged set still shows what its control files say; the texts
        // then come from a project of its own.
        CDItem damaged;
        const CDItem* texts = &project;
        if (! outcome.ok)
        {
            juce::StringArray ignored;
            juce::String ignoredError;
            DDPSetLoader::fill(damaged, read, ignored, ignoredError);
            texts = &damaged;
        }
        // Track numbers of the project's text getters count index-1 rows,
        // as the set's track numbers do.
        out << "track\tindex\tstart\tlength\tisrc\ttitle\tperformer\n";
        for (size_t i = 0; i < read.audioEntries.size(); ++i)
        {
            const auto& e = read.audioEntries[i];
            const auto end = i + 1 < read.audioEntries.size() ? read.audioEntries[i + 1].time : read.audioLeadOut;
            out << twoDigits(e.track) << '\t' << twoDigits(e.index) << '\t' << e.time.toString() << '\t'
                << (end - e.time).toString() << '\t' << cell(e.isrc) << '\t' << cell(texts->getTitle(e.track))
                << '\t' << cell(texts->getPerformer(e.track)) << '\n';
        }
        out << "mcn\t" << cell(read.mcn) << '\n';
        out << "leadout\t" << read.audioLeadOut.toString() << '\n';
    }
    for (auto& f : outcome.verification.files)
        out << "checksum\t" << DDPSetVerifier::statusWord(f.status) << '\t' << cell(f.name) << '\n';
    out.flush();

    for (auto& w : outcome.warnings)
        err << "warning: " << w.toStdString() << '\n';
    if (! outcome.ok)
    {
        err << "plindor: " << outcome.error.toStdString() << '\n';
        return CommandLine::exitRefused;
    }
    return CommandLine::exitOk;
}
