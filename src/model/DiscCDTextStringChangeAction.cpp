#include "DiscCDTextStringChangeAction.h"

#include "app/MainComponent.h"

DiscCDTextStringChangeAction::DiscCDTextStringChangeAction(juce::String* t, juce::String o, juce::String n,
                                                           MainComponent* ow)
    : oldValue(std::move(o)), newValue(std::move(n)), target(t), owner(ow)
{
}

DiscCDTextStringChangeAction::~DiscCDTextStringChangeAction() = default;

bool DiscCDTextStringChangeAction::perform()
{
    if (target != nullptr)
        *target = newValue;
    if (owner != nullptr)
        owner->updateCDTextDisplay(false);
    return true;
}

bool DiscCDTextStringChangeAction::undo()
{
    if (target != nullptr)
        *target = oldValue;
    if (owner != nullptr)
        owner->updateCDTextDisplay(false);
    return true;
}
