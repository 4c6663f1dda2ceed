/*
 * Hosts the burn dialog in a window with a native title bar. The close button hides the window
 * only while the dialog is idle or the content is not a burn dialog. Escape takes the same path
 * when enabled.
 */
#include "AudioBurnerDialogWindow.h"

#include "AudioBurnerDialog.h"

AudioBurnerDialogWindow::AudioBurnerDialogWindow(const juce::String& title, const juce::Colour& background,
                                                 bool escapeKeyTriggersCloseButton)
    : juce::DialogWindow(title, background, escapeKeyTriggersCloseButton, true),
      escapeCloses(escapeKeyTriggersCloseButton)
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

bool AudioBurnerDialogWindow::escapeKeyPressed()
{
    // Returning false leaves the Escape key unhandled.
    if (! escapeCloses)
        return false;
    closeButtonPressed();
    return true;
}
