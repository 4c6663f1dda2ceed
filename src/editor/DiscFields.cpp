#include "DiscFields.h"

#include "base/Prompter.h"
#include "model/DiscCDTextStringChangeAction.h"
#include "model/IndexItemsChangeAction.h"
#include "model/TextRules.h"

DiscFields::DiscFields(CDItem& p, juce::UndoManager& u, ProjectChangeListener* o) : project(p), undoManager(u), owner(o) {}

bool DiscFields::perform(juce::UndoableAction* action, const juce::String& name, bool newTransaction)
{
    if (newTransaction)
        undoManager.beginNewTransaction(juce::String());
    return undoManager.perform(action, name);
}

bool DiscFields::isValidText(const juce::String& text)
{
    return TextRules::isValidCDTextString(text);
}

DiscFields::McnCheck DiscFields::checkMcn(const juce::String& text, const juce::String& previousMcnText)
{
    McnCheck check;
    const juce::String m = text.removeCharacters("-");
    check.valid = TextRules::matchesMCNPattern(m);
    if (! check.valid && m.length() == 12 && previousMcnText.length() <= 11 && m.containsOnly("0123456789"))
    {
        const int digit = TextRules::ean13CheckDigit(m);
        if (digit >= 0)
            check.completed = m + juce::String(digit);
    }
    check.previous = m;
    return check;
}

void DiscFields::setMark(juce::TextEditor& field, bool valid)
{
    const auto id = juce::TextEditor::focusedOutlineColourId;
    field.setColour(id, valid ? juce::LookAndFeel::getDefaultLookAndFeel().findColour(id) : juce::Colours::red);
    // The outline runs round the whole field, outside the text that typing
    // repaints: draw it anew whenever the mark changes.
    field.repaint();
}

bool DiscFields::isMarkedInvalid(const juce::TextEditor& field)
{
    const auto id = juce::TextEditor::focusedOutlineColourId;
    return field.isColourSpecified(id) && field.findColour(id) == juce::Colours::red
        && juce::LookAndFeel::getDefaultLookAndFeel().findColour(id) != juce::Colours::red;
}

void DiscFields::commit(const juce::String& title, const juce::String& performer, const juce::String& mcn)
{
    if (title != project.discTitle)
        perform(new DiscCDTextStringChangeAction(&project.discTitle, project.discTitle, title, owner),
                "Change disc title", true);

    if (performer != project.discPerformer)
    {
        perform(new DiscCDTextStringChangeAction(&project.discPerformer, project.discPerformer, performer, owner),
                "Change disc performer", true);

        bool anyPerformer = false;
        for (const auto& row : project.items)
            anyPerformer = anyPerformer || row->performer.isNotEmpty();
        if (! anyPerformer
            && Prompter::get().askYesNo({}, "Apply this performer name for all tracks?"))
        {
            const IndexItemList before = project.items;
            IndexItemList copies;
            for (const auto& row : before)
            {
                auto copy = copyIndexItem(*row);
                if (copy->index == 1)
                    copy->performer = performer;
                copies.add(copy);
            }
            project.items = copies;
            perform(new IndexItemsChangeAction(before, project.items, &project.items, owner), {}, false);
        }
    }

    if (mcn != project.mcn)
        perform(new DiscCDTextStringChangeAction(&project.mcn, project.mcn, mcn, owner), "Change disc MCN", true);
}
