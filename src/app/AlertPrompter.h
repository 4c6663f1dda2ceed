#pragma once

#include "base/Prompter.h"

// The program's real boxes: modal JUCE alert windows and file choosers.
class AlertPrompter : public Prompter
{
public:
    Reply show(const Request& request) override;
    juce::Array<juce::File> chooseFilesToOpen(const juce::String& title, const juce::File& initialFolder,
                                              const juce::String& patterns) override;
    juce::File chooseFileToSave(const juce::String& title, const juce::String& patterns) override;
    juce::File chooseFileToSave(const juce::String& title, const juce::String& patterns,
                                const juce::String& suggestedName) override;
    juce::File chooseFolder(const juce::String& title) override;
};
