/*
 * An undoable change of one disc CD-TEXT string. perform() writes the new value and undo() writes
 * the old one, each through the target pointer when it is not null. Both then tell the owner, when
 * given, and return true.
 */
#include "DiscCDTextStringChangeAction.h"

#include "base/ProjectChangeListener.h"

DiscCDTextStringChangeAction::DiscCDTextStringChangeAction(juce::String* t, juce::String o, juce::String n,
                                                           ProjectChangeListener* ow)
    : oldValue(std::move(o)), newValue(std::move(n)), target(t), owner(ow)
{
}

DiscCDTextStringChangeAction::~DiscCDTextStringChangeAction() = default;

bool DiscCDTextStringChangeAction::perform()
{
    if (target != nullptr)
        *target = newValue;
    if (owner != nullptr)
        owner->discTextChanged();
    return true;
}

bool DiscCDTextStringChangeAction::undo()
{
    if (target != nullptr)
        *target = oldValue;
    if (owner != nullptr)
        owner->discTextChanged();
    return true;
}
