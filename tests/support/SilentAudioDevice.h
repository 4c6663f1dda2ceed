#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

// An output device type with two stereo devices that open and start but ask
// for audio only when a test says so (deliverBlock): the tests move the
// transport by hand. Towards its callback each device behaves as a sound
// card's does: started, it says it is about to start; stopped, closed,
// opened again or deleted while running, it says it has stopped.
class SilentAudioDevice
{
public:
    static constexpr const char* typeName = "Silent test output";
    static constexpr const char* deviceName = "Silent output";
    static constexpr const char* otherDeviceName = "Other silent output";

    static std::unique_ptr<juce::AudioIODeviceType> makeType();

    // Adds the type to the manager and opens its device; true when open.
    static bool openIn(juce::AudioDeviceManager& manager);

    // The manager's running device asks its callback for one block of its
    // buffer size, as a sound card's thread does; the block heard is copied
    // into `heard` when given. False when no device of this type runs. Any
    // thread may call it.
    static bool deliverBlock(juce::AudioDeviceManager& manager, juce::AudioBuffer<float>* heard = nullptr);
};
