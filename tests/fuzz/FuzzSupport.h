#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <juce_core/juce_core.h>

#include "base/Prompter.h"

// What every fuzz target needs: the framework started once (without an X
// display: components that measure themselves against the screen get a
// stand-in screen), boxes answered silently, and a private scratch folder.
namespace FuzzSupport
{
void initialise();

// Answers every box by closing it without a choice.
Prompter& prompter();

// A folder of this process under the temporary folder, emptied on each call
// with fresh = true.
juce::File scratch(const juce::String& name, bool fresh = true);

void writeFile(const juce::File& file, const uint8_t* data, size_t size);

// Splits an input at every occurrence of the separator (the seed files use
// it between the files of a set).
std::vector<std::string> split(const uint8_t* data, size_t size, const std::string& separator);

// Between the files of one input.
inline const std::string separator = "\n=====\n";
}
