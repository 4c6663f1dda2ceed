/*
 * Dispatches the modes that run without a window. wantsCommandLine decides from the first argument
 * alone whether main() comes here. run turns the arguments into UTF-8 strings, matches the first
 * one against the command table, checks the exact argument count and hands the rest to that
 * command's run function. Each usage error prints the help to the error stream and returns status
 * 2.
 */
#include "CommandLine.h"

#include "CheckDDPCommand.h"
#include "ExitStatus.h"
#include "PQSheetCommand.h"

const std::vector<CommandLine::Command>& CommandLine::commands()
{
    // Built once, on the first call; printHelp lists the commands in this order.
    static const std::vector<Command> table {
        { "--check-ddp", "<folder>",
          "read and verify a DDP image set as \"Open DDP\" does; prints its PQ entries, MCN, lead-out and checksums",
          1, &CheckDDPCommand::run },
        { "--pq-sheet", "<ddp-folder> <file.pdf>",
          "read and verify a DDP image set as --check-ddp does, measure its levels and write its PQ sheet as PDF",
          2, &PQSheetCommand::run },
    };
    return table;
}

bool CommandLine::wantsCommandLine(int argc, const char* const* argv)
{
    if (argc < 2 || argv[1] == nullptr)
        return false;
    const juce::String first(argv[1]);
    // Any argument starting with "--" counts, even an unknown one, so run() reports it as a usage
    // error instead of the window starting. For example, "--foo" gives true and "-x" gives false.
    return first == "-h" || first.startsWith("--");
}

void CommandLine::printHelp(std::ostream& out)
{
    out << "Usage: plindor                 start the program (needs a graphical display)\n";
    for (auto& c : commands())
        out << "       plindor " << c.option << " " << c.arguments << "\n"
            << "           " << c.description << "\n";
    out << "       plindor --help          this text\n"
        << "Exit status: 0 done (a sound set), 1 a damaged or refused input (the reason on standard error),\n"
        << "2 a usage error. No display is needed for these modes.\n";
}

int CommandLine::run(int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));
    if (args.isEmpty())
    {
        // Reached only when nothing follows the program name; the help goes to the error stream
        // because this is a usage error.
        printHelp(err);
        return ExitStatus::usage;
    }
    if (args[0] == "--help" || args[0] == "-h")
    {
        printHelp(out);
        return ExitStatus::ok;
    }
    for (auto& c : commands())
    {
        if (args[0] != c.option)
            continue;
        // For example, "--pq-sheet a" gives 2 arguments; 2 - 1 = 1, which is not 2, so this is a
        // usage error.
        if (args.size() - 1 != c.argumentCount)
        {
            err << "plindor: " << c.option << " takes " << c.arguments << "\n";
            printHelp(err);
            return ExitStatus::usage;
        }
        // The option is dropped so that the command finds its own first argument at index 0.
        args.remove(0);
        return c.run(args, out, err);
    }
    err << "plindor: unknown option " << args[0].toStdString() << "\n";
    printHelp(err);
    return ExitStatus::usage;
}
