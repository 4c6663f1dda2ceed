#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Gives every list of the program the framework's focus outline (drawn by
// the look-and-feel's createFocusOutlineForComponent) while it holds the
// keyboard focus: the track table and the lists the framework builds
// itself, such as the file chooser's list of files, which the program never
// sees being made. A list is marked the moment it first takes the focus
// itself (a text field in a table's cell draws its own outline instead);
// the framework tells the focus listeners before it makes the outline for
// the component now focused, so the outline shows at once.
//
// One instance, made at start after the look-and-feel is installed and kept
// while windows show.
class ListFocusOutline : private juce::FocusChangeListener
{
public:
    ListFocusOutline();
    ~ListFocusOutline() override;

private:
    void globalFocusChanged(juce::Component* focused) override;

    JUCE_DECLARE_NON_COPYABLE(ListFocusOutline)
};
