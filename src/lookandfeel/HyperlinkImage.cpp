/*
 * Keeps the URL it was given, shows it as the tooltip under a hand cursor, and passes it on each
 * mouse press.
 */
#include "HyperlinkImage.h"

#include "WebPageLauncher.h"

HyperlinkImage::HyperlinkImage(juce::String name, juce::URL address)
    : juce::ImageComponent(name), url(std::move(address))
{
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    setTooltip(url.toString(false));
}

void HyperlinkImage::mouseDown(const juce::MouseEvent&)
{
    WebPageLauncher::openOrReport(url);
}
