/*
 * Builds the start panel's children in the constructor and lays them out at fixed offsets in
 * resized. On Continue it hides every tooltip and then the enclosing resizable window. The text
 * link and the logo both lead to the page from masteringPage. The destructor hides the tips before
 * removing the children, in the reverse of their creation order.
 */
#include "SplashDialog.h"

#include <BinaryData.h>

#include "HyperlinkImage.h"
#include "TooltipHider.h"
#include "WebLinkButton.h"

juce::URL SplashDialog::masteringPage()
{
    return juce::URL("https://www.plindor.example/services/mastering.asp");
}

SplashDialog::SplashDialog()
{
    continueButton = std::make_unique<juce::TextButton>(juce::String(), juce::String());
    continueButton->setButtonText("Continue");
    continueButton->setTooltip("Continue");
    continueButton->addListener(this);
    // The panel is left from the keyboard too: Return or Escape.
    continueButton->addShortcut(juce::KeyPress(juce::KeyPress::returnKey));
    continueButton->addShortcut(juce::KeyPress(juce::KeyPress::escapeKey));
    continueButton->setWantsKeyboardFocus(false);
    addAndMakeVisible(*continueButton);

    presentationLabel = std::make_unique<juce::Label>(
        juce::String(), "This software is presented to you by Quennick Dorrel Mastering and Zelvo Disc Manufacturing");
    presentationLabel->setFont(juce::Font(15.0f, juce::Font::bold));
    presentationLabel->setJustificationType(juce::Justification::centred);
    presentationLabel->setEditable(false, false, false);
    addAndMakeVisible(*presentationLabel);

    const juce::String linkText = "Quennick Dorrel Mastering";
    const juce::URL page = masteringPage();
    mastererLink = std::make_unique<WebLinkButton>(linkText, page);
    mastererLink->setFont(presentationLabel->getFont(), false, juce::Justification::centred);
    // The link is made visible only when both its text and its address are non-empty; otherwise it
    // stays a hidden child that resized still places.
    if (linkText.isNotEmpty() && page.toString(false).isNotEmpty())
        addAndMakeVisible(*mastererLink);

    logo = std::make_unique<HyperlinkImage>(juce::String(), page);
    addAndMakeVisible(*logo);
    logoImage = juce::ImageCache::getFromMemory(BinaryData::logoZelvo_png, BinaryData::logoZelvo_pngSize);
    logo->setImage(logoImage);

    setSize(487, 338);
}

SplashDialog::~SplashDialog()
{
    // Tips are hidden before the children go, so none stays on screen after the panel.
    TooltipHider::hideAll();
    continueButton->removeListener(this);
    logo.reset();
    mastererLink.reset();
    presentationLabel.reset();
    continueButton.reset();
}

void SplashDialog::resized()
{
    const int W = getWidth();
    presentationLabel->setBounds(12, 9, W - 24, 24);
    mastererLink->setBounds(12, 33, W - 24, 24);
    logo->setBounds((W - logoImage.getWidth()) / 2, 69, logoImage.getWidth(), logoImage.getHeight());
    // At the panel's width of 487 the button lands at x = (487 - 150) / 2 = 168; the logo is
    // centred the same way at its image's own size.
    continueButton->setBounds((W - 150) / 2, 292, 150, 24);
}

void SplashDialog::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::white);
}

void SplashDialog::buttonClicked(juce::Button* button)
{
    if (button != continueButton.get())
        return;
    // A tip of the panel (the logo's address) would stay over the window
    // that opens next.
    TooltipHider::hideAll();
    if (auto* window = findParentComponentOfClass<juce::ResizableWindow>())
        window->setVisible(false);
}
