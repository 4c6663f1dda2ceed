/*
 * Screens JSON texts before the framework's parser sees them: readText takes a file's bytes
 * through FolderFile under the maxBytes cap and refuses zero bytes and broken UTF-8, parse runs
 * check and a size test before parsing, load chains the two, and wholeNumber range-checks a parsed
 * value before converting it.
 */
#include "JsonFile.h"

#include <cmath>
#include <cstring>

#include "FolderFile.h"

namespace disckit
{
JsonFile::Refusal JsonFile::check(const juce::String& text)
{
    bool inString = false, escaped = false;
    int depth = 0;
    int digits = 0;
    int exponentDigits = -1;  // counting the digits of an exponent when >= 0
    juce::juce_wchar previous = 0;
    // One pass over the characters: the string state decides whether brackets and digits count,
    // and a backslash makes the next character plain, so an escaped quote does not end the string.
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const juce::juce_wchar c = *p;
        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
        {
            inString = true;
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > maxDepth)
                return Refusal::deepNesting;
        }
        else if (c == ']' || c == '}')
        {
            --depth;
        }

        const bool digit = juce::CharacterFunctions::isDigit(c);
        // Counts a run of digits outside strings; any other character resets it, so 1.5 is two
        // runs of one digit, while 16 digits in a row are refused.
        digits = digit && ! inString ? digits + 1 : 0;
        if (digits > 15)
            return Refusal::longNumber;

        // An e after a digit or a point starts an exponent; a sign right after the e keeps it
        // going, and anything but a digit ends it: 1e+999 passes, 1e+1000 is refused at its fourth
        // digit.
        if (! inString && (c == 'e' || c == 'E') && (juce::CharacterFunctions::isDigit(previous) || previous == '.'))
            exponentDigits = 0;
        else if (exponentDigits >= 0 && digit)
        {
            if (++exponentDigits > 3)
                return Refusal::longNumber;
        }
        else if (exponentDigits >= 0 && ! ((c == '+' || c == '-') && (previous == 'e' || previous == 'E')))
            exponentDigits = -1;
        previous = c;
    }
    return Refusal::none;
}

juce::var JsonFile::parse(const juce::String& text, Refusal* refusal)
{
    const auto found = check(text);
    // The refusal is stored before the size test, so a text over maxBytes gives a void var with
    // refusal none.
    if (refusal != nullptr)
        *refusal = found;
    juce::var result;
    if (text.getNumBytesAsUTF8() > (size_t) maxBytes || found != Refusal::none
        || ! juce::JSON::parse(text, result).wasOk())
        return {};
    return result;
}

bool JsonFile::readText(const juce::File& file, juce::String& text)
{
    juce::MemoryBlock bytes;
    if (FolderFile::read(file.getParentDirectory(), file.getFileName().toStdString(), maxBytes, bytes)
        != FolderFile::Status::ok)
        return false;
    text = {};
    if (bytes.isEmpty())
        return true;
    const auto* data = static_cast<const char*>(bytes.getData());
    const auto size = (int) bytes.getSize();
    // A zero byte is refused first; then the whole buffer must be valid UTF-8.
    if (std::memchr(data, 0, (size_t) size) != nullptr || ! juce::CharPointer_UTF8::isValidString(data, size))
        return false;
    text = juce::String::fromUTF8(data, size);
    return true;
}

juce::var JsonFile::load(const juce::File& file)
{
    juce::String text;
    return readText(file, text) ? parse(text) : juce::var();
}

bool JsonFile::wholeNumber(const juce::var& value, juce::int64 lo, juce::int64 hi, juce::int64& out)
{
    if (value.isInt() || value.isInt64())
    {
        const juce::int64 n = (juce::int64) value;
        if (n < lo || n > hi)
            return false;
        out = n;
        return true;
    }
    if (! value.isDouble())
        return false;
    // Example: 3.0 in 0..10 gives 3; 3.5 fails the floor test, and infinity or NaN fails the
    // finiteness test.
    const double d = (double) value;
    // Compared as doubles first: only a value inside the range is converted.
    if (! std::isfinite(d) || d < (double) lo || d > (double) hi || d != std::floor(d))
        return false;
    out = (juce::int64) d;
    return true;
}
} // namespace disckit
