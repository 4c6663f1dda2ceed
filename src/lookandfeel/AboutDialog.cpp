/*
 * Builds the About panel. Its labels and the maker's link are stacked in the right half, and the
 * logo is painted in the left half on white. The name and version come from the running
 * JUCEApplicationBase, or from the ProgramName constants when there is none, as in tests. The
 * destructor hides tooltips first and then releases the children in reverse order of creation.
 */
#include "AboutDialog.h"

#include <BinaryData.h>

#include "TooltipHider.h"
#include "WebLinkButton.h"
#include "base/ProgramName.h"

namespace
{
juce::String applicationName()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        return app->getApplicationName();
    return ProgramName::name;
}

juce::String applicationVersion()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        return app->getApplicationVersion();
    return ProgramName::version;
}

// The label is added to owner and made visible, but the caller keeps ownership through the
// returned pointer and must hold it as long as the label is shown.
std::unique_ptr<juce::Label> makeLabel(juce::Component& owner, const juce::String& text, bool bold)
{
    auto label = std::make_unique<juce::Label>(juce::String(), text);
    label->setFont(juce::Font(15.0f, bold ? juce::Font::bold : juce::Font::plain));
    label->setJustificationType(juce::Justification::centred);
    label->setEditable(false, false, false);
    label->setColour(juce::Label::textColourId, juce::Colours::black);
    label->setColour(juce::Label::backgroundColourId, juce::Colour(0x00000000));
    owner.addAndMakeVisible(*label);
    return label;
}
}

juce::String AboutDialog::copyrightLine(int year)
{
    // The escaped bytes are read as UTF-8 through CharPointer_UTF8, so they form one character in
    // the result.
    return juce::String(juce::CharPointer_UTF8("Copyright \xc2\xa9 ")) + juce::String(year) + " " + makerName()
           + ". All rights reserved.";
}

AboutDialog::AboutDialog(const juce::URL& makerPage)
{
    versionLabel = makeLabel(*this, applicationName() + " Version " + applicationVersion(), false);
    // The year is taken from the clock once, when the panel is built.
    copyrightLabel = makeLabel(*this, copyrightLine(juce::Time::getCurrentTime().getYear()), false);

    makerLink = std::make_unique<WebLinkButton>(makerName(), makerPage);
    makerLink->setFont(juce::Font(15.0f, juce::Font::plain), false, juce::Justification::centred);
    addAndMakeVisible(*makerLink);

    nameLabel = makeLabel(*this, applicationName(), true);
    creditLabel = makeLabel(*this, "powered by", true);
    taglineLabel = makeLabel(*this, "Professional Mastering Software", true);
    licenceLabel = makeLabel(*this, licenceLine(), false);

    logoImage = juce::ImageCache::getFromMemory(BinaryData::logoKorvane_png, BinaryData::logoKorvane_pngSize);

    setSize(680, 282);
}

AboutDialog::~AboutDialog()
{
    // The link's tip (its address) goes with the box.
    TooltipHider::hideAll();
    licenceLabel.reset();
    taglineLabel.reset();
    creditLabel.reset();
    nameLabel.reset();
    makerLink.reset();
    copyrightLabel.reset();
    versionLabel.reset();
}

void AboutDialog::resized()
{
    // At the width of 680 set by the constructor, x is 352 and w is 316. The rows sit 24 pixels
    // high at the fixed tops 24 to 240.
    const int x = getWidth() / 2 + 12;
    const int w = getWidth() / 2 - 24;
    versionLabel->setBounds(x, 24, w, 24);
    copyrightLabel->setBounds(x, 56, w, 24);
    nameLabel->setBounds(x, 104, w, 24);
    creditLabel->setBounds(x, 136, w, 24);
    makerLink->setBounds(x, 168, w, 24);
    taglineLabel->setBounds(x, 200, w, 24);
    licenceLabel->setBounds(x, 240, w, 24);
}

void AboutDialog::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::white);
    // The logo's top is centred vertically: at height 282, a 100-pixel-high image is drawn at
    // y=91.
    g.drawImageAt(logoImage, 24, (getHeight() - logoImage.getHeight()) / 2);
}
