#include "WebPageLauncher.h"

namespace
{
WebPageLauncher::Handler& handler()
{
    static WebPageLauncher::Handler h;
    return h;
}
}

bool WebPageLauncher::open(const juce::URL& url)
{
    if (! url.isWellFormed())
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
