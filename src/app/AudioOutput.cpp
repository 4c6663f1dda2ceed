#include "AudioOutput.h"

#include "base/Prompter.h"

juce::String AudioOutput::open(juce::AudioDeviceManager& manager, const juce::XmlElement* savedState)
{
    const juce::String error = manager.initialise(0, 2, savedState, true, juce::String(), nullptr);
    if (error.isNotEmpty())
        return error;
    if (! isOpen(manager))
        return "No audio output device was found.";
    return {};
}

bool AudioOutput::isOpen(juce::AudioDeviceManager& manager)
{
    auto* device = manager.getCurrentAudioDevice();
    return device != nullptr && device->isOpen();
}

juce::String AudioOutput::cannotPlayText()
{
    return "Nothing can be played: no audio output device is open.\n\n"
           "Choose an output device under Tools > Audio Settings.";
}

bool AudioOutput::readyToPlay(juce::AudioDeviceManager& manager)
{
    if (isOpen(manager))
        return true;
    Prompter::get().warning(cannotPlayText());
    return false;
}
