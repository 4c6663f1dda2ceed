#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Takes the keyboard focus, and the accessibility focus that follows it, out
// of a component and everything in it, while all of it is still whole. A
// window or panel calls it before it tears down what it holds: a list's rows
// ask their list about themselves when a focused child goes, and a list
// half destroyed cannot answer.
class FocusRelease
{
public:
    static void from(juce::Component& root);
};
