/*
 * Forwards title and background to ResizableWindow, which goes onto the desktop at once.
 */
#include "SplashDialogWindow.h"

SplashDialogWindow::SplashDialogWindow(const juce::String& title, juce::Colour background)
    : juce::ResizableWindow(title, background, true)
{
}

SplashDialogWindow::~SplashDialogWindow() = default;
