/*
 * Turns the recording layer's error codes into box text. System errors become six-digit hex codes,
 * other errors become the layer's own UTF-16 message, and a burn job's device error is replaced by
 * the recorder's code. Each function returns an empty string for a null object or for no error.
 */
#include "KitErrorText.h"

#include "disckit/IAudioCD.h"
#include "disckit/IDataDisc.h"
#include "disckit/IDevice.h"
#include "disckit/KitTypes.h"

namespace
{
juce::String hex6(int value)
{
    // The cast to unsigned prints a negative code as its two's complement rather than with a minus
    // sign: 255 gives "0x0000ff", and -1 gives "0xffffffff".
    return juce::String::formatted("0x%06x", (unsigned) value);
}

template <class Job>
juce::String jobText(Job* job, disckit::IDevice* recorder, int deviceCode)
{
    if (job == nullptr)
        return {};
    const int code = job->GetLastError();
    if (code == disckit::ErrorNone)
        return {};
    // A null recorder reads as code 0 here.
    if (code == deviceCode)
    {
        const int deviceError = recorder != nullptr ? recorder->GetLastError() : 0;
        const int deviceSystemError = recorder != nullptr ? recorder->GetLastSystemError() : 0;
        if (deviceError == disckit::ErrorSystem)
            return "System Error: " + hex6(deviceSystemError);
        return "IDevice Error: " + hex6(deviceError);
    }
    if (code == disckit::ErrorSystem)
        return "System Error: " + hex6(job->GetLastSystemError());
    return KitErrorText::fromUTF16(job->GetErrorMessage(code));
}
} // namespace

juce::String KitErrorText::fromUTF16(const char16_t* text)
{
    if (text == nullptr)
        return {};
    // The cast only renames the pointer type, and the text must end in a zero unit.
    return juce::String(juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(text)));
}

juce::String KitErrorText::forDevice(disckit::IDevice* device)
{
    if (device == nullptr)
        return {};
    const int error = device->GetLastError();
    if (error == disckit::ErrorNone)
        return {};
    if (error == disckit::ErrorSystem)
        return "System Error: " + hex6(device->GetLastSystemError());
    return "Device error:\n" + fromUTF16(device->GetErrorMessage(error));
}

juce::String KitErrorText::forJob(disckit::IAudioCD* job, disckit::IDevice* recorder)
{
    return jobText(job, recorder, disckit::ErrorAudioCDDevice);
}

juce::String KitErrorText::forJob(disckit::IDataDisc* job, disckit::IDevice* recorder)
{
    return jobText(job, recorder, disckit::ErrorDataDiscDevice);
}
