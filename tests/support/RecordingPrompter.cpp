#include "RecordingPrompter.h"

RecordingPrompter::RecordingPrompter()
{
    Prompter::install(this);
}

RecordingPrompter::~RecordingPrompter()
{
    Prompter::install(nullptr);
}

void RecordingPrompter::answer(int button, juce::StringPairArray values)
{
    script.push_back({ button, {}, values });
}

void RecordingPrompter::answer(const juce::String& label, juce::StringPairArray values)
{
    script.push_back({ -1, label, values });
}

void RecordingPrompter::answerFiles(juce::Array<juce::File> files)
{
    fileAnswers.push_back(files);
}

Prompter::Reply RecordingPrompter::show(const Request& request)
{
    shown.push_back(request);
    Reply reply;
    reply.button = defaultAnswer;
    for (const auto& f : request.fields)
        reply.values.set(f.name, f.initial);

    if (! script.empty())
    {
        const auto next = script.front();
        script.pop_front();
        reply.button = next.label.isNotEmpty() ? request.buttons.indexOf(next.label) : next.button;
        for (const auto& key : next.values.getAllKeys())
            reply.values.set(key, next.values[key]);
    }
    return reply;
}

juce::Array<juce::File> RecordingPrompter::chooseFilesToOpen(const juce::String& title, const juce::File&,
                                                             const juce::String& patterns)
{
    fileChooserTitles.push_back(title);
    fileChooserPatterns.push_back(patterns);
    if (fileAnswers.empty())
        return {};
    auto files = fileAnswers.front();
    fileAnswers.pop_front();
    return files;
}

juce::StringArray RecordingPrompter::messages() const
{
    juce::StringArray out;
    for (const auto& r : shown)
        out.add(r.message);
    return out;
}

juce::StringArray RecordingPrompter::titles() const
{
    juce::StringArray out;
    for (const auto& r : shown)
        out.add(r.title);
    return out;
}

juce::File RecordingPrompter::chooseFileToSave(const juce::String& title, const juce::String& patterns)
{
    fileChooserTitles.push_back(title);
    fileChooserPatterns.push_back(patterns);
    if (saveAnswers.empty())
        return {};
    auto file = saveAnswers.front();
    saveAnswers.pop_front();
    return file;
}
