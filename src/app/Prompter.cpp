/*
 * Each helper here fills a Prompter::Request for one kind of box and hands it to show, so every
 * box these helpers make goes through one implementation; get picks the installed prompter or a
 * fallback AlertPrompter.
 */
#include "Prompter.h"

#include "AlertPrompter.h"

namespace
{
Prompter* installed = nullptr;
}

Prompter& Prompter::get()
{
    // An installed prompter wins; install(nullptr) brings back the AlertPrompter, which is made
    // once on first use.
    if (installed != nullptr)
        return *installed;
    static AlertPrompter alerts;
    return alerts;
}

void Prompter::install(Prompter* prompter)
{
    installed = prompter;
}

void Prompter::inform(Icon icon, const juce::String& title, const juce::String& message, const juce::String& button)
{
    Request r;
    r.icon = icon;
    r.title = title;
    r.message = message;
    r.buttons.add(button);
    // With a single button, Return and Escape both answer it.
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
    return show(r).button;
}

bool Prompter::askYesNo(const juce::String& title, const juce::String& message)
{
    Request r;
    r.icon = Icon::question;
    r.title = title;
    r.message = message;
    r.buttons = { "Yes", "No" };
    r.returnKeyButton = 0;
    // Escape picks "No", so only an answer of the first button gives true.
    r.escapeKeyButton = 1;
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
