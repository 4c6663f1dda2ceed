#include "KorvaneLookAndFeel.h"

JUCE_IMPLEMENT_SINGLETON(KorvaneLookAndFeel)

KorvaneLookAndFeel::KorvaneLookAndFeel()
{
    setColourScheme(getLightColourScheme());
}

KorvaneLookAndFeel::~KorvaneLookAndFeel()
{
    clearSingletonInstance();
}
