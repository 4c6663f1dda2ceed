#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainWindow;

class JucesApplication : public juce::JUCEApplication
{
public:
    JucesApplication();
    ~JucesApplication() override;

    const juce::String getApplicationName() override { return "Zelvo Plindor"; }
    const juce::String getApplicationVersion() override { return "3.0.2.0"; }
    bool moreThanOneInstanceAllowed() override { return false; }

    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted(const juce::String&) override {}
    void systemRequestedQuit() override;

private:
    void closeMainWindow();  // deletes the main window and saves the settings

    std::unique_ptr<MainWindow> mainWindow;
    bool quitting = false;
};
