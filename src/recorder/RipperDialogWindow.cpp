/*
 * Hosts the copy dialog. It reads the dialog's public idle flag and device list through a dynamic
 * cast, so it hides only while idle and puts the focus in the list when the window becomes active.
 */
#include "RipperDialogWindow.h"

#include "RipperDialog.h"

// The last argument true puts the window on the desktop at construction.
RipperDialogWindow::RipperDialogWindow(const juce::String& title, const juce::Colour& background,
                                       bool escapeKeyTriggersCloseButton)
    : juce::DialogWindow(title, background, escapeKeyTriggersCloseButton, true)
{
    setUsingNativeTitleBar(true);
}

RipperDialogWindow::~RipperDialogWindow() = default;

void RipperDialogWindow::closeButtonPressed()
{
    auto* dialog = dynamic_cast<RipperDialog*>(getContentComponent());
    if (dialog == nullptr || dialog->idle)
        setVisible(false);
}

void RipperDialogWindow::activeWindowStatusChanged()
{
    juce::DialogWindow::activeWindowStatusChanged();
    auto* dialog = dynamic_cast<RipperDialog*>(getContentComponent());
    if (isActiveWindow() && dialog != nullptr && dialog->deviceList.isEnabled() && ! dialog->hasKeyboardFocus(true))
        dialog->deviceList.grabKeyboardFocus();
}
