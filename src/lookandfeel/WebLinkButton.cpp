/*
 * Sends a click on the link through WebPageLauncher instead of the framework's opener.
 */
#include "WebLinkButton.h"

#include "WebPageLauncher.h"

WebLinkButton::WebLinkButton(const juce::String& text, const juce::URL& url) : juce::HyperlinkButton(text, url)
{
}

void WebLinkButton::clicked()
{
    WebPageLauncher::openOrReport(getURL());
}
