/*
 * Gathers the visible tooltip windows on the desktop and hides them. It then asks every other
 * showing desktop window to repaint the parts of itself that the tips covered.
 */
#include "TooltipHider.h"

int TooltipHider::hideAll()
{
    auto& desktop = juce::Desktop::getInstance();
    // A safe pointer drops to null if its tip is deleted while the others are being hidden.
    juce::Array<juce::Component::SafePointer<juce::TooltipWindow>> tips;
    juce::RectangleList<int> covered;
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* tip = dynamic_cast<juce::TooltipWindow*>(desktop.getComponent(i)))
            if (tip->isVisible())
            {
                tips.add(tip);
                covered.add(tip->getScreenBounds());
            }

    // Hiding takes a tip off the desktop: the list is walked first.
    for (auto& tip : tips)
        if (tip != nullptr)
            tip->hideTip();

    if (! covered.isEmpty())
        for (int i = 0; i < desktop.getNumComponents(); ++i)
        {
            auto* window = desktop.getComponent(i);
            if (dynamic_cast<juce::TooltipWindow*>(window) != nullptr || ! window->isShowing())
                continue;
            for (const auto& area : covered)
            {
                const auto overlap = window->getScreenBounds().getIntersection(area);
                if (! overlap.isEmpty())
                    window->repaint(window->getLocalArea(nullptr, overlap));
            }
        }
    return tips.size();
}
