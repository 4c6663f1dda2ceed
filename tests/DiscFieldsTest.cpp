/*
 * Checks the disc-level text fields of the editor in two ways: DiscFields' own rules are run over
 * tables of cases, and the fields are exercised in a shown main window set up by
 * MainComponentFixture. The rules cover the CD-TEXT length and character limits and checking an
 * MCN while it is typed. In these window tests an edit reaches the model and the undo manager when
 * the field loses the focus, and an invalid field is marked, outlined in red and keeps the focus.
 * The MCN field adds a check digit once twelve digits are typed and selects it, so the next key
 * replaces it. MessagePump and WindowFocus run the asynchronous callbacks and focus changes that
 * the assertions wait on.
 */
#include "editor/DiscFields.h"
#include "support/MainComponentFixture.h"
#include "support/MessagePump.h"
#include "support/WindowFocus.h"

namespace
{
using DiscFieldsInWindow = MainComponentFixture;

// Types the text where the caret is and lets the field's change callback
// run, and its callback for the change it may make itself (the MCN's check
// digit).
void type(juce::TextEditor& field, const juce::String& text)
{
    // A fatal assertion here returns from this helper only, so a failed drain is reported but the
    // calling test goes on.
    field.insertTextAtCaret(text);
    ASSERT_TRUE(MessagePump::drain());
    ASSERT_TRUE(MessagePump::drain());
}
}

TEST(DiscFields, TextRule)
{
    // 160 characters pass and 161 fail. Among the non-ASCII cases U+0080 fails although U+00E9
    // passes, so the accepted characters are not one range starting at zero.
    struct Case { juce::String text; bool valid; };
    const Case cases[] = {
        { "", true },
        { juce::String::repeatedString("a", 160), true },
        { juce::String::repeatedString("a", 161), false },
        { juce::CharPointer_UTF8("Caf\xc3\xa9"), true },                 // U+00E9
        { juce::CharPointer_UTF8("Don\xe2\x80\x99t"), false },           // U+2019
        { juce::String::charToString((juce::juce_wchar) 0x80), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DiscFields::isValidText(c.text), c.valid) << c.text;
}

TEST(DiscFields, McnWhileTyping)
{
    // previous is what the field held before this change, and newPrevious is what checkMcn hands
    // back to keep for the next call; completed stays empty unless a check digit is added.
    struct Case { juce::String text, previous; bool valid; juce::String completed, newPrevious; };
    // Completion needs the digit count to go from fewer than twelve to exactly twelve: 11 → 12
    // gives 4006381333931, while 13 → 12 (check digit deleted) and 12 → 12 (paste) give nothing.
    // Dashes are dropped before counting. The expected 1 is the EAN-13 check digit of
    // 400638133393: weights 1,3,1,3… sum to 89, and 10 − 9 = 1. Empty text, thirteen digits and
    // the 26-digit text count as valid; twelve digits, a letter or five digits do not.
    const Case cases[] = {
        { "", "4", true, "", "" },
        { "40063813339", "4006381333", false, "", "40063813339" },
        { "400638133393", "40063813339", false, "4006381333931", "400638133393" },   // reaches 12 digits: completed
        { "400638133393", "4006381333931", false, "", "400638133393" },              // check digit deleted
        { "400638133393", "400638133394", false, "", "400638133393" },               // 12 pasted over 12
        { "4006-3813-3393", "40063813339", false, "4006381333931", "400638133393" },
        { "4006381333932", "400638133393", true, "", "4006381333932" },              // wrong check digit passes here
        { "40063813339314006381333931", "", true, "", "40063813339314006381333931" },
        { "40063813339a", "40063813339", false, "", "40063813339a" },
        { "12345", "1234", false, "", "12345" },
    };
    for (const auto& c : cases)
    {
        // In every case here the returned previous is the input text with its dashes removed.
        const auto check = DiscFields::checkMcn(c.text, c.previous);
        EXPECT_EQ(check.valid, c.valid) << c.text;
        EXPECT_EQ(check.completed, c.completed) << c.text;
        EXPECT_EQ(check.previous, c.newPrevious) << c.text;
    }
}

// A 161-character title is over the limit, so the field stays marked and will not give up the
// focus, and nothing is committed. One backspace brings it to 160, and the next focus change
// commits that text as one undo step.
TEST_F(DiscFieldsInWindow, InvalidTitleKeepsFocusUntilCorrected)
{
    ASSERT_TRUE(WindowFocus::show(*main));
    auto& title = *main->titleEditor;
    ASSERT_TRUE(WindowFocus::give(title));
    ASSERT_TRUE(title.hasKeyboardFocus(false));

    // One character past the 160 that TextRule accepts.
    type(title, juce::String::repeatedString("x", 161));
    EXPECT_TRUE(DiscFields::isMarkedInvalid(title));
    // The invalid mark is visible as a red focused outline.
    EXPECT_EQ(title.findColour(juce::TextEditor::focusedOutlineColourId), juce::Colours::red);

    // The performer field takes the focus, and the title's focus-lost
    // callback has run when this returns.
    EXPECT_TRUE(WindowFocus::give(*main->performerEditor));
    EXPECT_TRUE(title.hasKeyboardFocus(false));  // leaving is refused
    EXPECT_EQ(cd().discTitle, "");
    EXPECT_FALSE(main->getUndoManager().canUndo());
    EXPECT_TRUE(prompter.shown.empty());  // no box for it

    // Backspace drops the 161st x, leaving the 160 that pass, and the outline goes back to the
    // look-and-feel default.
    title.keyPressed(juce::KeyPress(juce::KeyPress::backspaceKey));
    ASSERT_TRUE(MessagePump::drain());
    EXPECT_FALSE(DiscFields::isMarkedInvalid(title));
    EXPECT_EQ(title.findColour(juce::TextEditor::focusedOutlineColourId),
              juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::TextEditor::focusedOutlineColourId));

    EXPECT_TRUE(WindowFocus::give(*main->performerEditor));
    EXPECT_FALSE(title.hasKeyboardFocus(false));
    // The commit happens on this focus change, not while typing.
    EXPECT_EQ(cd().discTitle, juce::String::repeatedString("x", 160));
    EXPECT_EQ(main->getUndoManager().getUndoDescription(), "Change disc title");
    EXPECT_EQ(title.getTooltip(), cd().discTitle);

    // Undo restores both the model and the field's text.
    ASSERT_TRUE(main->getUndoManager().undo());
    EXPECT_EQ(cd().discTitle, "");
    EXPECT_EQ(title.getText(), "");
    main->removeFromDesktop();
}

// Digits are typed one at a time. The twelfth triggers completion to 4006381333931 with the added
// digit selected (range 12 to 13), so one backspace removes just that digit and leaves twelve
// digits, which are marked invalid until a check digit is typed.
TEST_F(DiscFieldsInWindow, McnCompletesTwelveTypedDigits)
{
    ASSERT_TRUE(WindowFocus::show(*main));
    auto& mcn = *main->mcnEditor;
    // JUCE gives keyboard focus only to a showing component, so the MCN field is made visible
    // first.
    mcn.setVisible(true);
    ASSERT_TRUE(WindowFocus::give(mcn));
    for (auto c : juce::String("400638133393"))
        type(mcn, juce::String::charToString(c));
    EXPECT_EQ(mcn.getText(), "4006381333931");
    EXPECT_EQ(mcn.getHighlightedRegion(), juce::Range<int>(12, 13));
    EXPECT_FALSE(DiscFields::isMarkedInvalid(mcn));

    mcn.keyPressed(juce::KeyPress(juce::KeyPress::backspaceKey));  // removes the selected check digit
    ASSERT_TRUE(MessagePump::drain());
    EXPECT_EQ(mcn.getText(), "400638133393");
    EXPECT_TRUE(DiscFields::isMarkedInvalid(mcn));

    // Going from twelve digits to thirteen completes nothing, so the typed 1 stands as the check
    // digit.
    type(mcn, "1");
    EXPECT_FALSE(DiscFields::isMarkedInvalid(mcn));
    // Return takes the focus away; the commit waits for the focus-lost callback that the drain
    // below runs.
    main->textEditorReturnKeyPressed(mcn);  // Return commits
    EXPECT_FALSE(mcn.hasKeyboardFocus(false));
    ASSERT_TRUE(MessagePump::drain());  // the field's focus-lost callback
    EXPECT_EQ(cd().mcn, "4006381333931");
    EXPECT_EQ(main->getUndoManager().getUndoDescription(), "Change disc MCN");
    // Once committed, the check digit is no longer selected.
    EXPECT_TRUE(mcn.getHighlightedRegion().isEmpty());

    // Undo puts the previous MCN back and leaves the mark alone.
    DiscFields::setMark(mcn, false);
    ASSERT_TRUE(main->getUndoManager().undo());
    EXPECT_EQ(mcn.getText(), "");
    EXPECT_TRUE(DiscFields::isMarkedInvalid(mcn));
    main->removeFromDesktop();
}

// No window is shown here. Each step sets the text without a notification, calls the change
// callback by hand, and then copies the field's text back, because the callback may have rewritten
// it. At the twelfth digit of 4006-3813-3393 the dashes go and the check digit is added.
TEST_F(DiscFieldsInWindow, DashedMcnIsCompletedWithoutDashes)
{
    auto& mcn = *main->mcnEditor;
    juce::String typed;
    for (auto c : juce::String("4006-3813-3393"))
    {
        typed << juce::String::charToString(c);
        mcn.setText(typed, false);
        main->textEditorTextChanged(mcn);
        typed = mcn.getText();
    }
    EXPECT_EQ(mcn.getText(), "4006381333931");
    main->textEditorTextChanged(mcn);  // the completion's own change
    EXPECT_FALSE(DiscFields::isMarkedInvalid(mcn));
    // previousMcnText holds the last text the change callback saw, which here is the thirteen
    // completed digits.
    EXPECT_EQ(main->previousMcnText, "4006381333931");
}

// Three imported files give the rows, and a copy is kept to compare after each undo. With No only
// the disc performer changes; with Yes each row whose index is 1 also gets it. Either way a single
// undo reverts all of it.
TEST_F(DiscFieldsInWindow, PerformerForAllTracksIsOneUndoStep)
{
    ASSERT_TRUE(import({ tone("a.wav"), tone("b.wav"), tone("c.wav") }));
    const IndexItemList rows = cd().items;

    struct Case { juce::String answer; bool applied; };
    for (const Case c : { Case { "No", false }, Case { "Yes", true } })
    {
        prompter.clear();
        prompter.answer(c.answer);
        main->performerEditor->setText("The Band", false);
        // Calling the focus-lost handler directly commits the field without a shown window.
        main->textEditorFocusLost(*main->performerEditor);

        EXPECT_EQ(prompter.messages(), juce::StringArray({ "Apply this performer name for all tracks?" }));
        EXPECT_EQ(prompter.shown[0].title, "");
        EXPECT_EQ(prompter.shown[0].icon, Prompter::Icon::question);
        EXPECT_EQ(cd().discPerformer, "The Band");
        EXPECT_EQ(main->getUndoManager().getUndoDescription(), "Change disc performer");
        for (const auto& r : cd().items)
            EXPECT_EQ(r->performer, c.applied && r->index == 1 ? "The Band" : "") << r->fileName;

        ASSERT_TRUE(main->getUndoManager().undo());
        EXPECT_EQ(cd().discPerformer, "");
        // Rows equal to the copy show that the same undo step also reverted the track performers.
        EXPECT_EQ(cd().items, rows);
        for (const auto& r : cd().items)
            EXPECT_EQ(r->performer, "");
        EXPECT_EQ(main->performerEditor->getText(), "");
    }

    // With a track performer present the question is not asked.
    cd().items[0]->performer = "Someone";
    prompter.clear();
    main->performerEditor->setText("Other", false);
    main->textEditorFocusLost(*main->performerEditor);
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(cd().discPerformer, "Other");
}

// A commit happens only for text that differs from the model. Focus loss and Escape on an
// untouched field, and focus loss after the display was refreshed from the model, all leave the
// undo manager empty.
TEST_F(DiscFieldsInWindow, UnchangedFieldsCommitNothing)
{
    main->textEditorFocusLost(*main->titleEditor);
    EXPECT_FALSE(main->getUndoManager().canUndo());
    main->textEditorEscapeKeyPressed(*main->titleEditor);
    EXPECT_FALSE(main->getUndoManager().canUndo());

    cd().discTitle = "Album";
    cd().mcn = "4006381333931";
    // With false the fields are loaded from the model: the text, the title's tooltip, and the MCN
    // caret moved to 0.
    main->updateCDTextDisplay(false);
    EXPECT_EQ(main->titleEditor->getText(), "Album");
    EXPECT_EQ(main->titleEditor->getTooltip(), "Album");
    EXPECT_EQ(main->mcnEditor->getCaretPosition(), 0);
    main->textEditorFocusLost(*main->mcnEditor);
    EXPECT_FALSE(main->getUndoManager().canUndo());

    // With true the fields are emptied although the model still holds the title and MCN.
    main->updateCDTextDisplay(true);
    EXPECT_EQ(main->titleEditor->getText(), "");
    EXPECT_EQ(main->mcnEditor->getText(), "");
}

// The wrong MCN check digit, selected for typing while another window has
// the focus (the box that asked about it is going), is still selected, now
// in the focused field, once the focus is back in the main window: a typed
// digit replaces it.
TEST_F(DiscFieldsInWindow, SelectionForTypingComesBackWithTheFocus)
{
    ASSERT_TRUE(WindowFocus::show(*main));
    auto& mcn = *main->mcnEditor;
    mcn.setVisible(true);
    mcn.setText("4006381333932", false);

    // A separate top-level editor acts as the other window that holds the focus.
    juce::TextEditor box;
    box.setSize(120, 24);
    ASSERT_TRUE(WindowFocus::show(box));
    ASSERT_TRUE(WindowFocus::give(box));

    // The selection is made at once, even though the field cannot take the focus yet.
    DiscFields::selectForTyping(mcn, { 12, 13 });
    EXPECT_EQ(mcn.getHighlightedRegion(), juce::Range<int>(12, 13));
    // The field looks for its window's focus every 50 ms: a few of its turns.
    ASSERT_TRUE(MessagePump::timerTicks(4, 50));
    EXPECT_TRUE(box.hasKeyboardFocus(false));
    EXPECT_FALSE(mcn.hasKeyboardFocus(false));  // not while the other window has the focus

    // Removing the box and bringing the main window forward hands the focus back; the wait below
    // ends once the field has it with the selection intact.
    box.removeFromDesktop();
    main->toFront(true);
    ASSERT_TRUE(WindowFocus::settle(*main));
    ASSERT_TRUE(WindowFocus::give(*main));
    EXPECT_TRUE(MessagePump::until([&] {
        return mcn.hasKeyboardFocus(false) && mcn.getHighlightedRegion() == juce::Range<int>(12, 13);
    }));

    EXPECT_TRUE(mcn.hasKeyboardFocus(false));
    EXPECT_EQ(mcn.getHighlightedRegion(), juce::Range<int>(12, 13));
    // The typed digit replaces the selected wrong 2, giving the valid 4006381333931.
    type(mcn, "1");
    EXPECT_EQ(mcn.getText(), "4006381333931");
    EXPECT_FALSE(DiscFields::isMarkedInvalid(mcn));

    // Later focus changes leave the field alone.
    EXPECT_TRUE(WindowFocus::give(*main->titleEditor));
    // More ticks show that the field does not pull the focus back from the title.
    ASSERT_TRUE(MessagePump::timerTicks(4, 50));
    EXPECT_TRUE(main->titleEditor->hasKeyboardFocus(false));
    main->removeFromDesktop();
}
