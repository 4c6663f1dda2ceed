#pragma once

#include <juce_core/juce_core.h>

// The program's name and version, as the application, the About panel, the
// PQ sheet and the command line show them. The version is the build's
// project version.
struct ProgramName
{
    static constexpr const char* name = "Zelvo Plindor";
    static constexpr const char* version = PLINDOR_VERSION;

    // "Zelvo Plindor " and the version, as a report names the program that wrote it.
    static juce::String withVersion() { return juce::String(name) + " " + version; }
};
