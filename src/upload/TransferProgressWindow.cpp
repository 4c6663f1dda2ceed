/*
 * Builds an alert window whose bar shows the caller's double and whose Cancel button, or Escape,
 * returns 0, then drives its modal state through the MessageLoopMonitor hooks. waitBegins makes it
 * modal and notes the focused component, mayWait lets the loop go on while it stays modal, and
 * waitEnds leaves modal state and gives focus back if that component still shows.
 */
#include "TransferProgressWindow.h"

TransferProgressWindow::TransferProgressWindow(const juce::String& title, const juce::String& message,
                                               double& value, juce::AlertWindow** windowSlot)
    : progressValue(value), slot(windowSlot)
{
    window = std::make_unique<juce::AlertWindow>(title, message, juce::MessageBoxIconType::NoIcon);
    window->addProgressBarComponent(progressValue);
    window->addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    // Outside code can reach the window through the slot while it lives; the destructor clears the
    // slot again.
    if (slot != nullptr)
        *slot = window.get();
}

TransferProgressWindow::~TransferProgressWindow()
{
    if (slot != nullptr)
        *slot = nullptr;
}

void TransferProgressWindow::setStatus(const juce::String& text)
{
    window->setMessage(text);
}

void TransferProgressWindow::hide()
{
    window->setVisible(false);
}

void TransferProgressWindow::waitBegins()
{
    focusBefore = juce::Component::getCurrentlyFocusedComponent();
    if (! window->isCurrentlyModal(false))
        window->enterModalState(true);
}

bool TransferProgressWindow::mayWait()
{
    // "Cancel" and Escape end the modal state (with 0); nothing else does.
    return window->isCurrentlyModal(false);
}

void TransferProgressWindow::waitEnds(int result)
{
    if (window->isCurrentlyModal(false))
        window->exitModalState(result);
    if (focusBefore != nullptr && focusBefore->isShowing())
        focusBefore->grabKeyboardFocus();
}
