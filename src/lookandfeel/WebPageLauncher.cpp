#include "WebPageLauncher.h"

#include <unistd.h>

#include "base/Prompter.h"

namespace
{
WebPageLauncher::Handler& handler()
{
    static WebPageLauncher::Handler h;
    return h;
}
}

bool WebPageLauncher::isWellFormed(const juce::URL& url)
{
    const juce::String text = url.toString(true);
    const juce::String scheme = url.getScheme();
    return url.isWellFormed() && (scheme == "http" || scheme == "https") && url.getDomain().isNotEmpty()
           && ! text.containsAnyOf(" \t\r\n");
}

bool WebPageLauncher::open(const juce::URL& url)
{
    if (! isWellFormed(url))
        return false;
    if (handler())
    {
        handler()(url);
        return true;
    }
    return launchBrowser(url.toString(true));
}

void WebPageLauncher::openOrReport(const juce::URL& url)
{
    if (isWellFormed(url) && ! open(url))
        Prompter::get().error("No web browser could be started for this page:\n" + url.toString(true));
}

// The desktop's opener first, then the usual browser names. Each is started
// directly with the address as its one argument (no shell sees the address).
// An opener that ends at once with a failure (xdg-open without a browser)
// counts as none; one still running after a moment has started a browser.
bool WebPageLauncher::launchBrowser(const juce::String& address)
{
    const juce::StringArray path = juce::StringArray::fromTokens(
        juce::SystemStats::getEnvironmentVariable("PATH", {}), ":", {});
    for (const char* name : { "xdg-open", "x-www-browser", "sensible-browser", "firefox", "chromium" })
    {
        for (const auto& dir : path)
        {
            if (dir.isEmpty() || ! juce::File::isAbsolutePath(dir))
                continue;
            const juce::File program = juce::File(dir).getChildFile(name);
            if (! program.existsAsFile() || ::access(program.getFullPathName().toRawUTF8(), X_OK) != 0)
                continue;
            juce::ChildProcess child;
            if (! child.start(juce::StringArray { program.getFullPathName(), address }, 0))
                continue;
            if (! child.waitForProcessToFinish(2000) || child.getExitCode() == 0)
                return true;
            break;  // this one failed: try the next name
        }
    }
    return false;
}

void WebPageLauncher::setHandler(Handler h)
{
    handler() = std::move(h);
}
