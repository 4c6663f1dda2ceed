/*
 * Starts the program. The command-line modes run without any display, and only a start with a
 * display set hands control to the JUCE application object.
 */
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "JucesApplication.h"
#include "cli/CommandLine.h"

static juce::JUCEApplicationBase* createApplication()
{
    return new JucesApplication();
}

int main(int argc, char* argv[])
{
    // The modes without a window come first: they need no display.
    if (CommandLine::wantsCommandLine(argc, argv))
        return CommandLine::run(argc, argv, std::cout, std::cerr);

    const char* display = std::getenv("DISPLAY");
    // An empty DISPLAY counts the same as an unset one.
    if (display == nullptr || *display == '\0')
    {
        std::fprintf(stderr, "Zelvo Plindor needs a graphical display: DISPLAY is not set.\n");
        return 1;
    }

    juce::JUCEApplicationBase::createInstance = &createApplication;
    return juce::JUCEApplicationBase::main(argc, (const char**) argv);
}
