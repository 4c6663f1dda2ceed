#pragma once

#include <functional>
#include <ostream>
#include <vector>

#include <juce_core/juce_core.h>

// The program's modes without a window, handled in main() before anything
// asks for a display:
//   plindor --check-ddp <folder>   read and verify a DDP image set as "Open DDP" does
//   plindor --pq-sheet <ddp-folder> <file.pdf>   write the set's PQ sheet (PQSheetCommand)
//   plindor --help                 the modes and their exit statuses
// Every mode is a Command in the table of commands(); a new mode (a class of
// its own with a static run function) adds one entry there and nothing else.
// Exit statuses: those of ExitStatus (0 done, 1 refused or damaged, 2 a
// usage error), which a command includes instead of this table.
class CommandLine
{
public:
    struct Command
    {
        const char* option;       // "--check-ddp"
        const char* arguments;    // "<folder>", shown by --help
        const char* description;  // one line for --help
        int argumentCount;        // exact number of arguments after the option
        std::function<int(const juce::StringArray& arguments, std::ostream& out, std::ostream& err)> run;
    };

    // The modes, in the order --help lists them.
    static const std::vector<Command>& commands();

    // True when the arguments ask for a mode without a window (an option of
    // the table, --help or -h, or any other argument starting with "--" that
    // is not the framework's own), so main() hands them to run().
    static bool wantsCommandLine(int argc, const char* const* argv);

    // Runs the mode the arguments name; the exit status.
    static int run(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

    static void printHelp(std::ostream& out);
};
