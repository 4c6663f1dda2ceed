/*
 * Hosts a disc dialog in a fixed window with a native title bar, built off the desktop and only
 * sized, placed and shown by show(). The close button, Escape and quit requests all ask the hosted
 * content through DiscDialogContent, found by a dynamic cast, so content without that interface is
 * simply hidden.
 */
#include "DiscDialogWindow.h"

#include "DiscDialogContent.h"

// The last argument false keeps the window off the desktop until show() adds it.
DiscDialogWindow::DiscDialogWindow(const juce::String& title, const juce::Colour& background,
                                   bool escapeKeyTriggersCloseButton)
    : juce::DialogWindow(title, background, escapeKeyTriggersCloseButton, false),
      escapeCloses(escapeKeyTriggersCloseButton)
{
    setUsingNativeTitleBar(true);
}

DiscDialogWindow::~DiscDialogWindow() = default;

void DiscDialogWindow::show(juce::Component& dialog, juce::Component* owner)
{
    setContentNonOwned(&dialog, true);
    centreAroundComponent(owner, getWidth(), getHeight());
    addToDesktop();
    setVisible(true);
}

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
    // Returning true tells the framework the key was handled, so it never hides the window itself.
    if (! escapeCloses)
        return false;
    closeButtonPressed();
    return true;
}

bool DiscDialogWindow::leaveForQuit()
{
    auto* dialog = content();
    if (dialog == nullptr)
    {
        setVisible(false);
        return true;
    }
    return dialog->leaveForQuit();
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
