/*
 * Sends every modal box to the prompter that get() picks: the installed one first, then the
 * standard one, then a fallback that writes to the error stream. Each shorthand builds a Request
 * with its buttons and its Return and Escape keys, then passes it to the virtual show(), so alert
 * windows and test doubles see the same requests. Neither file-scope pointer owns its prompter, so
 * the caller keeps each object alive while it is set.
 */
#include "Prompter.h"

#include <iostream>

namespace
{
// Used until the program installs its real alert windows: writes each box to
// the error stream and answers as if it had been closed.
class StreamPrompter : public Prompter
{
public:
    Reply show(const Request& request) override
    {
        std::cerr << request.title << ": " << request.message << std::endl;
        // A default Reply has button -1, so askYesNo and askOkCancel answer false and choose
        // returns -1, as if the box had been closed.
        return {};
    }
    juce::Array<juce::File> chooseFilesToOpen(const juce::String&, const juce::File&, const juce::String&) override
    {
        return {};
    }
    juce::File chooseFileToSave(const juce::String&, const juce::String&) override { return {}; }
};

Prompter* standardPrompter = nullptr;
Prompter* installed = nullptr;
}

Prompter& Prompter::get()
{
    if (installed != nullptr)
        return *installed;
    if (standardPrompter != nullptr)
        return *standardPrompter;
    // Made on first use, and only when neither pointer is set.
    static StreamPrompter stream;
    return stream;
}

void Prompter::install(Prompter* prompter)
{
    installed = prompter;
}

void Prompter::setStandard(Prompter* prompter)
{
    standardPrompter = prompter;
}

void Prompter::inform(Icon icon, const juce::String& title, const juce::String& message, const juce::String& button)
{
    Request r;
    r.icon = icon;
    r.title = title;
    r.message = message;
    r.buttons.add(button);
    // With a single button, Return and Escape both press it.
    r.returnKeyButton = 0;
    r.escapeKeyButton = 0;
    show(r);
}

int Prompter::choose(Icon icon, const juce::String& title, const juce::String& message,
                     const juce::StringArray& buttons, int escapeKeyButton)
{
    Request r;
    r.icon = icon;
    r.title = title;
    r.message = message;
    r.buttons = buttons;
    r.escapeKeyButton = escapeKeyButton;
    // The Return key stays at the Request default of -1, so only Escape can map to a button here.
    return show(r).button;
}

bool Prompter::askYesNo(const juce::String& title, const juce::String& message)
{
    Request r;
    r.icon = Icon::question;
    r.title = title;
    r.message = message;
    // Unlike the labels in askOkCancel, these are not passed through juce::translate.
    r.buttons = { "Yes", "No" };
    r.returnKeyButton = 0;
    r.escapeKeyButton = 1;
    // Only the first button counts as yes: "No", Escape and a box closed otherwise (-1) all give
    // false.
    return show(r).button == 0;
}

bool Prompter::askOkCancel(Icon icon, const juce::String& title, const juce::String& message)
{
    Request r;
    r.icon = icon;
    r.title = title;
    r.message = message;
    r.buttons = { juce::translate("Ok"), juce::translate("Cancel") };
    r.returnKeyButton = 0;
    r.escapeKeyButton = 1;
    return show(r).button == 0;
}

juce::File Prompter::chooseFolder(const juce::String&)
{
    // The base answers File(), the same as a cancel, for prompters that offer no folder chooser.
    return {};
}
