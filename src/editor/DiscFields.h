#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "model/CDItem.h"

class ProjectChangeListener;

// The disc's own fields (title, performer, MCN) without their window: the
// live checks while typing, the red focus outline that marks a field whose
// text is not acceptable, and the commit of changed fields as undoable
// actions. The main component's text-editor callbacks are thin calls into
// this; tests drive it directly (owner may be null).
class DiscFields
{
public:
    DiscFields(CDItem& project, juce::UndoManager& undoManager, ProjectChangeListener* owner = nullptr);

    // A disc title or performer as typed: the CD-TEXT string rule.
    static bool isValidText(const juce::String& text);

    // The MCN field after a change of its text. previousMcnText is the
    // dash-free text after the previous change.
    struct McnCheck
    {
        bool valid = false;       // empty or a multiple of 13 digits (dashes aside)
        juce::String previous;    // the new previousMcnText
        juce::String completed;   // not empty: the field's new text, with its check digit appended
    };
    static McnCheck checkMcn(const juce::String& text, const juce::String& previousMcnText);

    // The validity mark: a red focus outline, or the look-and-feel's own.
    static void setMark(juce::TextEditor& field, bool valid);
    static bool isMarkedInvalid(const juce::TextEditor& field);

    // Selects characters of a field for the user to type over, as after a
    // box about a wrong check digit: the selection shows at once, and as soon
    // as the field's window has the focus again and no box is open, the
    // field takes the focus with the characters selected (again: a field
    // drops its selection whenever it loses the focus), so a typed digit
    // replaces them.
    static void selectForTyping(juce::TextEditor& field, juce::Range<int> characters);

    // Writes every field whose text differs from the project, each in its own
    // undo transaction. A changed performer asks, while no track has a
    // performer, whether to apply it to every track (in the same transaction).
    void commit(const juce::String& title, const juce::String& performer, const juce::String& mcn);

private:
    bool perform(juce::UndoableAction* action, const juce::String& name, bool newTransaction);

    CDItem& project;
    juce::UndoManager& undoManager;
    ProjectChangeListener* owner;
};
