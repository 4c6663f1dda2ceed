#pragma once

#include <juce_core/juce_core.h>

namespace disckit
{
// The virtual recorder's JSON files (the drive's settings, the disc's
// manifest) are read as outside input. The framework's parser overflows on
// numbers of many digits and on long exponents, and it recurses once per
// level of nesting, so a few thousand brackets overflow the stack. No file of
// ours needs any of that, so a text holding it is refused before the parser
// sees it.
class JsonFile
{
public:
    static constexpr juce::int64 maxBytes = 1024 * 1024;

    // Arrays and objects inside one another, the outermost counted: our files
    // need 4.
    static constexpr int maxDepth = 32;

    // What the parser must not be given (texts in quotes are neither numbers
    // nor brackets).
    enum class Refusal
    {
        none,
        longNumber,   // more than 15 digits, or an exponent of more than 3
        deepNesting,  // more than maxDepth levels
    };
    static Refusal check(const juce::String& text);

    // The parsed text; a void var for a text refused, or not JSON. What was
    // refused goes to `refusal` when given.
    static juce::var parse(const juce::String& text, Refusal* refusal = nullptr);

    // The file's text when it is a regular file of its folder (FolderFile),
    // at most maxBytes of valid UTF-8 without a zero byte. (The framework's string stops at a zero byte, but its JSON
    // parser reads on past it, so what follows would go unchecked; and it
    // decodes stray bytes of broken UTF-8 as ASCII, digits among them.)
    static bool readText(const juce::File& file, juce::String& text);

    // The parsed file; a void var for a missing, larger than maxBytes, refused
    // or unreadable file, and for a pipe, a device or a link out of its
    // folder.
    static juce::var load(const juce::File& file);

    // A whole number from lo to hi, checked on the value as parsed (an int,
    // int64 or double) before anything converts it. False, with `out` left
    // alone, for anything else: text, a fraction, a value out of range.
    static bool wholeNumber(const juce::var& value, juce::int64 lo, juce::int64 hi, juce::int64& out);
};
} // namespace disckit
