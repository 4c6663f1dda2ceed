#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainWindow : public juce::DocumentWindow
{
public:
    MainWindow();
    ~MainWindow() override;

    void closeButtonPressed() override;
    bool closeAllDocuments();

    juce::ApplicationCommandManager* getCommandManager() const { return commandManager.get(); }

private:
    juce::TooltipWindow tooltipWindow { nullptr, 700 };
    std::unique_ptr<juce::ApplicationCommandManager> commandManager;
};
