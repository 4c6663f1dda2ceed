/*
 * Listens to focus changes across the desktop for its whole lifetime and turns on the focus
 * outline of any list box that takes the focus.
 */
#include "ListFocusOutline.h"

ListFocusOutline::ListFocusOutline()
{
    juce::Desktop::getInstance().addFocusChangeListener(this);
}

ListFocusOutline::~ListFocusOutline()
{
    juce::Desktop::getInstance().removeFocusChangeListener(this);
}

void ListFocusOutline::globalFocusChanged(juce::Component* focused)
{
    if (auto* list = dynamic_cast<juce::ListBox*>(focused))
        list->setHasFocusOutline(true);
}
