#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

// Opens the program's audio output: no inputs, two outputs, the state the
// user chose last time, the default device when that one is gone.
class AudioOutput
{
public:
    // Empty when an output device is open; otherwise why none is. (The
    // framework reports nothing when the machine simply has no device.)
    static juce::String open(juce::AudioDeviceManager& manager, const juce::XmlElement* savedState);

    static bool isOpen(juce::AudioDeviceManager& manager);

    // Whether playback can start. Without an open output device nothing
    // would pull the audio: Play then says so in a warning box and where to
    // choose a device, instead of doing nothing.
    static bool readyToPlay(juce::AudioDeviceManager& manager);
    static juce::String cannotPlayText();
};
