#pragma once

#include <juce_core/juce_core.h>

// Building addresses from text that came from the user or a server.
class UrlText
{
public:
    // RFC 3986 percent-encoding of the UTF-8 bytes: only letters, digits and
    // "-._~" stay as they are.
    static juce::String percentEncode(const juce::String& text);

    // A name or path segment that may go into a remote path or command: not
    // empty, not "." or "..", no control characters, no slash or backslash.
    static bool isSafeSegment(const juce::String& segment);

    // Splits a slash- or backslash-separated path into its non-empty segments.
    // False when a segment is not safe.
    static bool splitSafePath(const juce::String& path, juce::StringArray& segments);

    // A host name or address: letters, digits, '.', '-', and for an IPv6
    // literal '[', ']' and ':'.
    static bool isSafeHost(const juce::String& host);
};
