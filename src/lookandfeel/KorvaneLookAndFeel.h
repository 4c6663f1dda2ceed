#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The program's look-and-feel, one instance per process.
class KorvaneLookAndFeel : public juce::LookAndFeel_V4, private juce::DeletedAtShutdown
{
public:
    KorvaneLookAndFeel();
    ~KorvaneLookAndFeel() override;

    JUCE_DECLARE_SINGLETON(KorvaneLookAndFeel, false)
};
