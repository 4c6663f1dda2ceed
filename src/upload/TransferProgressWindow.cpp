#include "TransferProgressWindow.h"

TransferProgressWindow::TransferProgressWindow(const juce::String& title, const juce::String& message,
                                               double& value, juce::AlertWindow** windowSlot)
    : progressValue(value), slot(windowSlot)
{
    window = std::make_unique<juce::AlertWindow>(title, message, juce::MessageBoxIconType::NoIcon);
    window->addProgressBarComponent(progressValue);
    window->addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    if (slot != nullptr)
        *slot = window.get();
}

TransferProgressWindow::~TransferProgressWindow()
{
    stopTimer();
    if (slot != nullptr)
        *slot = nullptr;
}

void TransferProgressWindow::setStatus(const juce::String& text)
{
    window->setMessage(text);
}

int TransferProgressWindow::run(const Poll& poll)
{
    currentPoll = poll;
    startTimer(50);
    const int result = window->runModalLoop();
    stopTimer();
    currentPoll = nullptr;
    return result;
}

void TransferProgressWindow::hide()
{
    window->setVisible(false);
}

void TransferProgressWindow::timerCallback()
{
    if (currentPoll == nullptr)
        return;
    double shown = progressValue;
    int result = 0;
    const bool ended = currentPoll(shown, result);
    progressValue = shown;
    if (ended && window->isCurrentlyModal(false))
    {
        stopTimer();
        window->exitModalState(result);
    }
}
