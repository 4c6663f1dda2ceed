#include "JsonFile.h"

namespace disckit
{
bool JsonFile::numbersAreSafe(const juce::String& text)
{
    bool inString = false, escaped = false;
    int digits = 0;
    int exponentDigits = -1;  // counting the digits of an exponent when >= 0
    juce::juce_wchar previous = 0;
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

        const bool digit = juce::CharacterFunctions::isDigit(c);
        digits = digit && ! inString ? digits + 1 : 0;
        if (digits > 15)
            return false;

        if (! inString && (c == 'e' || c == 'E') && (juce::CharacterFunctions::isDigit(previous) || previous == '.'))
            exponentDigits = 0;
        else if (exponentDigits >= 0 && digit)
        {
            if (++exponentDigits > 3)
                return false;
        }
        else if (exponentDigits >= 0 && ! ((c == '+' || c == '-') && (previous == 'e' || previous == 'E')))
            exponentDigits = -1;
        previous = c;
    }
    return true;
}

juce::var JsonFile::parse(const juce::String& text)
{
    juce::var result;
    if (text.getNumBytesAsUTF8() > (size_t) maxBytes || ! numbersAreSafe(text)
        || ! juce::JSON::parse(text, result).wasOk())
        return {};
    return result;
}

juce::var JsonFile::load(const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() > maxBytes)
        return {};
    return parse(file.loadFileAsString());
}
} // namespace disckit
