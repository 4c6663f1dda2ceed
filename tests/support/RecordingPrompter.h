#pragma once

#include <deque>

#include "base/Prompter.h"

// Records every box the program shows and answers from a script; installs
// itself while it lives. The script is strict: a box (or file chooser) that
// finds no scripted answer, a scripted label that is not one of the box's
// buttons, a button index outside the box, and answers still unused when the
// double goes all fail the running test.
class RecordingPrompter : public Prompter
{
public:
    RecordingPrompter();
    ~RecordingPrompter() override;

    // Scripts the next box's answer: a button index (-1: closed without a
    // choice), or a button label.
    void answer(int button, juce::StringPairArray values = {});
    void answer(const juce::String& buttonLabel, juce::StringPairArray values = {});
    // Scripts "OK" for each of the next `boxes` message boxes.
    void acknowledge(int boxes = 1);
    // Scripts the next box's answer only when one comes: for a step that may
    // or may not show a box (a damaged input found or not). Unused, it is
    // dropped at the end without a failure.
    void answerIfAsked(const juce::String& buttonLabel);
    // Scripts the next file chooser: the files chosen (none: cancelled).
    void answerFiles(juce::Array<juce::File> files);
    void answerSaveFile(const juce::File& file);
    // Scripts the next folder chooser: the folder chosen (File(): cancelled).
    void answerFolder(const juce::File& folder);

    Reply show(const Request& request) override;
    juce::Array<juce::File> chooseFilesToOpen(const juce::String& title, const juce::File& initialFolder,
                                              const juce::String& patterns) override;
    juce::File chooseFileToSave(const juce::String& title, const juce::String& patterns) override;
    juce::File chooseFileToSave(const juce::String& title, const juce::String& patterns,
                                const juce::String& suggestedName) override;
    juce::File chooseFolder(const juce::String& title) override;

    std::vector<Request> shown;
    std::vector<juce::String> fileChooserTitles;
    std::vector<juce::String> fileChooserPatterns;
    std::vector<juce::String> suggestedNames;   // of the save choosers, in order ("" when none)

    // The messages shown, in order.
    juce::StringArray messages() const;
    juce::StringArray titles() const;
    void clear() { shown.clear(); }

    // Fails the running test for every scripted answer not used yet, then
    // forgets them (the destructor does the same).
    void expectScriptUsed();

private:
    struct Scripted
    {
        int button = -1;
        juce::String label;
        juce::StringPairArray values;
        bool optional = false;
    };
    std::deque<Scripted> script;
    std::deque<juce::Array<juce::File>> fileAnswers;
    std::deque<juce::File> saveAnswers;
    std::deque<juce::File> folderAnswers;
};
