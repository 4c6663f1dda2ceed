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

namespace
{
// Waits for the focus to leave the field's window (a box opens) and come
// back to it; then gives the field the focus with the characters selected.
// One at a time; it goes once it has done so or its field has gone.
class TypingSelection : private juce::FocusChangeListener
{
public:
    static void arm(juce::TextEditor& field, juce::Range<int> characters)
    {
        delete pending();
        pending() = new TypingSelection(field, characters);
    }

private:
    TypingSelection(juce::TextEditor& f, juce::Range<int> r) : field(&f), characters(r)
    {
        juce::Desktop::getInstance().addFocusChangeListener(this);
    }

    ~TypingSelection() override { juce::Desktop::getInstance().removeFocusChangeListener(this); }

    // (Not a static object: its destructor would run after the framework's
    // desktop has gone.)
    static TypingSelection*& pending()
    {
        static TypingSelection* one = nullptr;
        return one;
    }

    void globalFocusChanged(juce::Component* focused) override
    {
        if (field == nullptr)
        {
            done();
            return;
        }
        const bool inFieldsWindow
            = focused != nullptr && focused->getTopLevelComponent() == field->getTopLevelComponent();
        if (! inFieldsWindow)
        {
            left = true;
            return;
        }
        if (! left)
            return;
        if (field->isShowing() && field->isEnabled())
        {
            field->grabKeyboardFocus();
            field->setHighlightedRegion(characters);
        }
        done();
    }

    // Called from this object's own callback: the listener list allows the
    // removal, and nothing of the object is touched after it.
    void done()
    {
        pending() = nullptr;
        delete this;
    }

    juce::Component::SafePointer<juce::TextEditor> field;
    juce::Range<int> characters;
    bool left = false;
};
}

void DiscFields::selectForTyping(juce::TextEditor& field, juce::Range<int> characters)
{
    field.setHighlightedRegion(characters);
    TypingSelection::arm(field, characters);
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
