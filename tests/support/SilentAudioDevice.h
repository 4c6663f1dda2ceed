#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

// An output device type with one stereo device that opens and starts but
// never asks for audio: the tests move the transport by hand.
class SilentAudioDevice
{
public:
    static constexpr const char* typeName = "Silent test output";

    static std::unique_ptr<juce::AudioIODeviceType> makeType();

    // Adds the type to the manager and opens its device; true when open.
    static bool openIn(juce::AudioDeviceManager& manager);
};
