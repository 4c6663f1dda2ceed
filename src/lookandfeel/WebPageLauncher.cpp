#include "WebPageLauncher.h"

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
    return url.launchInDefaultBrowser();
}

void WebPageLauncher::setHandler(Handler h)
{
    handler() = std::move(h);
}
