#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainWindow : public juce::DocumentWindow
{
public:
    MainWindow();
    ~MainWindow() override;

    void closeButtonPressed() override;
    bool closeAllDocuments();

    // The window's place and size and the table's layout, into the settings
    // (not saved yet). The destructor does it too, first of all.
    void storeState();

    juce::ApplicationCommandManager* getCommandManager() const { return commandManager.get(); }

private:
    juce::TooltipWindow tooltipWindow { nullptr, 700 };
    std::unique_ptr<juce::ApplicationCommandManager> commandManager;
};
