#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class TransportController;

// The position slider: shows the place within the selected row and, when
// released, moves the transport there. Values set while the user drags are
// ignored, so the timer does not fight the hand.
class TransportSlider : public juce::Slider
{
public:
    TransportSlider(TransportController* owner, const juce::String& name);
    ~TransportSlider() override;

    void startedDragging() override;
    void stoppedDragging() override;

    // Hides the slider's own: ignored while dragging.
    void setValue(double value, juce::NotificationType notification = juce::sendNotificationAsync);

    bool isDragging() const { return dragging; }

private:
    TransportController* owner;
    bool dragging = false;
};
