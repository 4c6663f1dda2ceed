/*
 * Stands in for the program's boxes and file choosers while it lives. Each kind of answer waits in
 * its own first-in, first-out queue: show takes from the box script, and each chooser takes from
 * its own queue. Every request is recorded before it is answered, and a request with no answer
 * waiting fails the test and returns an empty reply. Answers still queued are reported by
 * expectScriptUsed, which the destructor also calls.
 */
#include "RecordingPrompter.h"

#include <gtest/gtest.h>

namespace
{
juce::String describe(const Prompter::Request& r)
{
    // Formats a box for failure messages, for example: box "T": "msg" [OK, Cancel].
    return "box \"" + r.title + "\": \"" + r.message + "\" [" + r.buttons.joinIntoString(", ") + "]";
}
}

RecordingPrompter::RecordingPrompter()
{
    Prompter::install(this);
}

RecordingPrompter::~RecordingPrompter()
{
    // Checks the leftover script while this prompter is still installed, then uninstalls it.
    expectScriptUsed();
    Prompter::install(nullptr);
}

void RecordingPrompter::expectScriptUsed()
{
    // Optional answers never asked for are dropped without a failure; every other unused entry of
    // all four queues fails the test once.
    for (const auto& s : script)
        if (! s.optional)
            ADD_FAILURE() << "scripted answer never asked for: "
                          << (s.label.isNotEmpty() ? s.label : juce::String(s.button));
    for (const auto& files : fileAnswers)
        ADD_FAILURE() << "scripted file choice never asked for (" << files.size() << " files)";
    for (const auto& file : saveAnswers)
        ADD_FAILURE() << "scripted save file never asked for: " << file.getFullPathName();
    for (const auto& folder : folderAnswers)
        ADD_FAILURE() << "scripted folder never asked for: " << folder.getFullPathName();
    // Emptied after reporting, so a later call or the destructor does not report the same entries
    // again.
    folderAnswers.clear();
    script.clear();
    fileAnswers.clear();
    saveAnswers.clear();
}

void RecordingPrompter::answer(int button, juce::StringPairArray values)
{
    // An empty label marks the entry as a button index, so show uses the index.
    script.push_back({ button, {}, values, false });
}

void RecordingPrompter::answer(const juce::String& label, juce::StringPairArray values)
{
    script.push_back({ -1, label, values, false });
}

void RecordingPrompter::acknowledge(int boxes)
{
    for (int i = 0; i < boxes; ++i)
        answer("OK");
}

void RecordingPrompter::answerIfAsked(const juce::String& label)
{
    // An optional entry is still taken in queue order: the next box to come uses it, whichever box
    // that is.
    script.push_back({ -1, label, {}, true });
}

void RecordingPrompter::answerFiles(juce::Array<juce::File> files)
{
    fileAnswers.push_back(files);
}

void RecordingPrompter::answerSaveFile(const juce::File& file)
{
    saveAnswers.push_back(file);
}

Prompter::Reply RecordingPrompter::show(const Request& request)
{
    // Recorded first, so even an unexpected box shows up in messages() and titles().
    shown.push_back(request);
    Reply reply;
    // Every field starts from its initial value; scripted values only replace the fields they
    // name.
    for (const auto& f : request.fields)
        reply.values.set(f.name, f.initial);

    if (script.empty())
    {
        ADD_FAILURE() << "unexpected " << describe(request);
        return reply;  // closed without a choice
    }
    // Copied before the pop, since pop_front destroys the front element.
    const auto next = script.front();
    script.pop_front();
    if (next.label.isNotEmpty())
    {
        // indexOf gives -1 for a label not on the box, so the reply then reads as closed without a
        // choice as well as failing the test.
        reply.button = request.buttons.indexOf(next.label);
        if (reply.button < 0)
            ADD_FAILURE() << "scripted button \"" << next.label << "\" is not on the " << describe(request);
    }
    else
    {
        reply.button = next.button;
        // -1 is allowed, since it means closed without a choice; 0 up to one less than the number
        // of buttons picks a button.
        if (next.button < -1 || next.button >= request.buttons.size())
            ADD_FAILURE() << "scripted button " << next.button << " is not on the " << describe(request);
    }
    for (const auto& key : next.values.getAllKeys())
    {
        bool known = false;
        for (const auto& f : request.fields)
            known = known || f.name == key;
        if (! known)
            ADD_FAILURE() << "scripted value \"" << key << "\" names no field of the " << describe(request);
        // A value for an unknown field is still passed on after the failure is reported.
        reply.values.set(key, next.values[key]);
    }
    return reply;
}

juce::Array<juce::File> RecordingPrompter::chooseFilesToOpen(const juce::String& title, const juce::File&,
                                                             const juce::String& patterns)
{
    // Title and patterns are recorded before the check, so a test can see even an unexpected
    // chooser.
    fileChooserTitles.push_back(title);
    fileChooserPatterns.push_back(patterns);
    if (fileAnswers.empty())
    {
        ADD_FAILURE() << "unexpected file chooser \"" << title << "\"";
        return {};
    }
    auto files = fileAnswers.front();
    fileAnswers.pop_front();
    return files;
}

juce::File RecordingPrompter::chooseFileToSave(const juce::String& title, const juce::String& patterns,
                                               const juce::String& suggestedName)
{
    suggestedNames.push_back(suggestedName);
    // Delegates to the shorter overload so the title and patterns are recorded once, in the same
    // place as for choosers without a suggested name.
    return chooseFileToSave(title, patterns);
}

juce::File RecordingPrompter::chooseFileToSave(const juce::String& title, const juce::String& patterns)
{
    fileChooserTitles.push_back(title);
    fileChooserPatterns.push_back(patterns);
    if (saveAnswers.empty())
    {
        ADD_FAILURE() << "unexpected save file chooser \"" << title << "\"";
        return {};
    }
    auto file = saveAnswers.front();
    saveAnswers.pop_front();
    return file;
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

void RecordingPrompter::answerFolder(const juce::File& folder)
{
    folderAnswers.push_back(folder);
}

juce::File RecordingPrompter::chooseFolder(const juce::String& title)
{
    fileChooserTitles.push_back(title);
    // An empty pattern keeps fileChooserPatterns the same length as fileChooserTitles, so the two
    // lists pair up by position.
    fileChooserPatterns.push_back({});
    if (folderAnswers.empty())
    {
        ADD_FAILURE() << "unexpected folder chooser \"" << title << "\"";
        return {};
    }
    auto folder = folderAnswers.front();
    folderAnswers.pop_front();
    return folder;
}
