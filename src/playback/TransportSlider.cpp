/*
 * Keeps a drag flag set between the slider's drag callbacks. On release, the slider value goes to
 * the controller's settrackPosition when there is a controller. setValue calls are dropped while
 * the flag is set.
 */
#include "TransportSlider.h"

#include "TransportController.h"

TransportSlider::TransportSlider(TransportController* o, const juce::String& name) : juce::Slider(name), owner(o) {}

TransportSlider::~TransportSlider() = default;

void TransportSlider::startedDragging()
{
    dragging = true;
}

void TransportSlider::stoppedDragging()
{
    dragging = false;
    if (owner != nullptr)
        owner->settrackPosition(getValue());
}

void TransportSlider::setValue(double value, juce::NotificationType notification)
{
    if (! dragging)
        juce::Slider::setValue(value, notification);
}
