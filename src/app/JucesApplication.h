#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "base/ProgramName.h"

class AlertPrompter;
class InstanceLock;
class ListFocusOutline;
class MainWindow;

class JucesApplication : public juce::JUCEApplication
{
public:
    JucesApplication();
    ~JucesApplication() override;

    const juce::String getApplicationName() override { return ProgramName::name; }
    const juce::String getApplicationVersion() override { return ProgramName::version; }
    // The framework's own check is one lock file for the whole machine (and
    // never tells the running instance on this system): the program keeps
    // one instance per user with its own InstanceLock instead.
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted(const juce::String&) override {}
    void systemRequestedQuit() override;

private:
    // A second start of the same user: brings the running instance's window
    // to the front, or says that the program runs, and ends this process.
    void handOverToRunningInstance();

    std::unique_ptr<AlertPrompter> alerts;
    // Every list shows the focus outline while it holds the keyboard focus.
    std::unique_ptr<ListFocusOutline> listFocusOutline;
    std::unique_ptr<InstanceLock> instanceLock;

    void closeMainWindow();  // deletes the main window and saves the settings

    std::unique_ptr<MainWindow> mainWindow;
    bool deciding = false;  // a quit request is being asked about
};
