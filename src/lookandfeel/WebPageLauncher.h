#pragma once

#include <functional>

#include <juce_core/juce_core.h>

// Opens web pages in the system's browser. Every page the program opens
// goes through here, so tests can take the addresses instead.
class WebPageLauncher
{
public:
    using Handler = std::function<void(const juce::URL&)>;

    // Opens a well-formed address; anything else opens nothing. True when
    // the page was handed on, false also when no browser could be started.
    static bool open(const juce::URL& url);

    // Opens a well-formed address, and says so in a box when no browser
    // could be started; a malformed one opens nothing and says nothing.
    static void openOrReport(const juce::URL& url);

    // A web address: http or https with a host and no blanks. (The
    // framework's own check only asks for a non-empty text.)
    static bool isWellFormed(const juce::URL& url);

    // Replaces the browser; an empty handler restores it.
    static void setHandler(Handler handler);

private:
    // False when no browser could be started.
    static bool launchBrowser(const juce::String& address);
};
