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
// Gives the field the keyboard focus with the characters selected as soon
// as its window has the focus and no box is open; until then it looks again
// every 50 ms (a closed box hands the focus back to the window a moment
// later, or only when the user comes back to it). One at a time; it goes
// once the field has kept the focus a moment, the user has typed into it or
// the field has gone.
class TypingSelection : private juce::Timer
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
        startTimer(50);
        timerCallback();
    }

    ~TypingSelection() override { stopTimer(); }

    // (Not a static object: its destructor would run after the framework's
    // message loop has gone.)
    static TypingSelection*& pending()
    {
        static TypingSelection* one = nullptr;
        return one;
    }

    void timerCallback() override
    {
        if (field == nullptr || ! field->isShowing() || (given > 0 && field->getText() != textGiven)
            || given > settleTicks)
        {
            done();
            return;
        }
        if (given > 0)
            ++given;
        if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
            return;
        auto* peer = field->getPeer();
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        if (peer == nullptr || ! peer->isFocused() || focused == nullptr
            || focused->getTopLevelComponent() != field->getTopLevelComponent() || focused == field.getComponent())
            return;
        // The window has the focus back. The framework may still hand it to
        // the component that had it before the box, a moment later and
        // without telling the field: for a short while the field takes it
        // again, until the user has typed.
        field->grabKeyboardFocus();
        field->setHighlightedRegion(characters);
        if (given == 0)
        {
            given = 1;
            textGiven = field->getText();
        }
    }

    // The framework allows a timer to be deleted in its own callback; nothing
    // of the object is touched after it.
    void done()
    {
        pending() = nullptr;
        delete this;
    }

    static constexpr int settleTicks = 30;  // 1.5 s

    juce::Component::SafePointer<juce::TextEditor> field;
    juce::Range<int> characters;
    int given = 0;  // ticks since the field first took the focus
    juce::String textGiven;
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
