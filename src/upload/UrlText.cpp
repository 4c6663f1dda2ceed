/*
 * Percent-encodes UTF-8 text and checks path segments and host names before they go into an
 * address or a command; splitSafePath applies isSafeSegment to each piece of a path.
 */
#include "UrlText.h"

juce::String UrlText::percentEncode(const juce::String& text)
{
    const char* hex = "0123456789ABCDEF";
    juce::String out;
    for (auto p = text.toRawUTF8(); *p != 0; ++p)
    {
        const auto c = (unsigned char) *p;
        // The c < 128 test keeps every byte of a multibyte character out of the literal set, so é,
        // bytes C3 A9, becomes %C3%A9, and a space becomes %20.
        if (juce::CharacterFunctions::isLetterOrDigit((char) c) && c < 128)
            out += (char) c;
        else if (c == '-' || c == '.' || c == '_' || c == '~')
            out += (char) c;
        else
        {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool UrlText::isSafeSegment(const juce::String& segment)
{
    if (segment.isEmpty() || segment == "." || segment == "..")
        return false;
    for (auto p = segment.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        // Rejects C0 controls, DEL and the C1 range 0x80 to 0x9f, besides both separators.
        if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0) || c == '/' || c == '\\')
            return false;
    }
    return true;
}

bool UrlText::splitSafePath(const juce::String& path, juce::StringArray& segments)
{
    segments.clear();
    juce::StringArray parts;
    // Backslashes count as separators too, and the empty pieces of doubled, leading or trailing
    // slashes are skipped, so "a//b/" yields a and b.
    parts.addTokens(path.replaceCharacter('\\', '/'), "/", "");
    for (const auto& s : parts)
    {
        if (s.isEmpty())
            continue;
        if (! isSafeSegment(s))
            return false;
        segments.add(s);
    }
    return true;
}

bool UrlText::isSafeHost(const juce::String& host)
{
    if (host.isEmpty())
        return false;
    if (host.startsWithChar('['))
        return host.endsWithChar(']') && host.substring(1, host.length() - 1).containsOnly("0123456789abcdefABCDEF:.");
    return host.containsOnly("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-");
}
