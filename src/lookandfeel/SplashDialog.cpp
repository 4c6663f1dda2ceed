#include "SplashDialog.h"

SplashDialog::SplashDialog()
{
    continueButton.addListener(this);
    addAndMakeVisible(continueButton);
    setSize(487, 338);
}

SplashDialog::~SplashDialog() = default;

void SplashDialog::resized()
{
    continueButton.setBounds(getWidth() - 110, getHeight() - 40, 90, 26);
}

void SplashDialog::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::white);
    g.setColour(juce::Colours::darkgrey);
    g.setFont(28.0f);
    g.drawText("Zelvo Plindor", getLocalBounds().removeFromTop(200), juce::Justification::centred);
}

void SplashDialog::buttonClicked(juce::Button*)
{
    if (auto* window = getTopLevelComponent())
        window->setVisible(false);
}
