#include "DiscDialogWindow.h"

#include "DiscDialogContent.h"

DiscDialogWindow::DiscDialogWindow(const juce::String& title, const juce::Colour& background,
                                   bool escapeKeyTriggersCloseButton)
    : juce::DialogWindow(title, background, escapeKeyTriggersCloseButton, true),
      escapeCloses(escapeKeyTriggersCloseButton)
{
    setUsingNativeTitleBar(true);
}

DiscDialogWindow::~DiscDialogWindow() = default;

DiscDialogContent* DiscDialogWindow::content() const
{
    return dynamic_cast<DiscDialogContent*>(getContentComponent());
}

void DiscDialogWindow::closeButtonPressed()
{
    auto* dialog = content();
    if (dialog == nullptr || dialog->isIdle())
        setVisible(false);
}

bool DiscDialogWindow::escapeKeyPressed()
{
    if (! escapeCloses)
        return false;
    closeButtonPressed();
    return true;
}

void DiscDialogWindow::activeWindowStatusChanged()
{
    juce::DialogWindow::activeWindowStatusChanged();
    auto* dialog = content();
    auto* field = dialog != nullptr ? dialog->firstField() : nullptr;
    if (isActiveWindow() && field != nullptr && field->isShowing() && field->isEnabled()
        && ! getContentComponent()->hasKeyboardFocus(true))
        field->grabKeyboardFocus();
}
