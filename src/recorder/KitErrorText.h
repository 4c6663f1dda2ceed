#pragma once

#include <juce_core/juce_core.h>

namespace disckit
{
class IAudioCD;
class IDataDisc;
class IDevice;
}

// The one way an error of the recording layer becomes the text of a box.
// Every function answers an empty text when there is nothing to report.
class KitErrorText
{
public:
    // A text the layer hands out as UTF-16.
    static juce::String fromUTF16(const char16_t* text);

    // A reader's or recorder's last error: "System Error: 0x..." for a
    // system error, else "Device error:\n" and the device's own text.
    static juce::String forDevice(disckit::IDevice* device);

    // A burn job's last error; where the job points at the recorder, the
    // recorder's code ("IDevice Error: 0x..." or "System Error: 0x...").
    static juce::String forJob(disckit::IAudioCD* job, disckit::IDevice* recorder);
    static juce::String forJob(disckit::IDataDisc* job, disckit::IDevice* recorder);
};
