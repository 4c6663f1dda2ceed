#include "AudioBurnerDialogWindow.h"

#include "AudioBurnerDialog.h"

AudioBurnerDialogWindow::AudioBurnerDialogWindow(const juce::String& title, const juce::Colour& background,
                                                 bool escapeKeyTriggersCloseButton)
    : juce::DialogWindow(title, background, escapeKeyTriggersCloseButton, true)
{
    setUsingNativeTitleBar(true);
}

AudioBurnerDialogWindow::~AudioBurnerDialogWindow() = default;

void AudioBurnerDialogWindow::closeButtonPressed()
{
    auto* dialog = dynamic_cast<AudioBurnerDialog*>(getContentComponent());
    if (dialog == nullptr || dialog->idle)
        setVisible(false);
}
