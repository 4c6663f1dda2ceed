#pragma once

#include <deque>

#include "base/Prompter.h"

// Records every box the program shows and answers from a script. A box that
// finds no scripted answer gets the one given by defaultAnswer (button -1 by
// default: closed without a choice). Installs itself while it lives.
class RecordingPrompter : public Prompter
{
public:
    RecordingPrompter();
    ~RecordingPrompter() override;

    struct Answer
    {
        int button = 0;
        juce::StringPairArray values;
    };

    // Scripts the next answer: a button index, or a button label.
    void answer(int button, juce::StringPairArray values = {});
    void answer(const juce::String& buttonLabel, juce::StringPairArray values = {});
    void answerFiles(juce::Array<juce::File> files);

    Reply show(const Request& request) override;
    juce::Array<juce::File> chooseFilesToOpen(const juce::String& title, const juce::File& initialFolder,
                                              const juce::String& patterns) override;
    juce::File chooseFileToSave(const juce::String& title, const juce::String& patterns) override;
    void answerSaveFile(const juce::File& file) { saveAnswers.push_back(file); }

    std::vector<Request> shown;
    std::vector<juce::String> fileChooserTitles;
    std::vector<juce::String> fileChooserPatterns;
    int defaultAnswer = -1;

    // The messages shown, in order.
    juce::StringArray messages() const;
    juce::StringArray titles() const;
    void clear() { shown.clear(); }

private:
    struct Scripted
    {
        int button = -1;
        juce::String label;
        juce::StringPairArray values;
    };
    std::deque<Scripted> script;
    std::deque<juce::Array<juce::File>> fileAnswers;
    std::deque<juce::File> saveAnswers;
    Prompter* previous = nullptr;
};
