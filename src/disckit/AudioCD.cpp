#include "AudioCD.h"

#include "AudioInputList.h"
#include "AudioPluginList.h"
#include "ErrorText.h"
#include "ICDSession.h"
#include "ICDText.h"
#include "IDevice.h"
#include "KitTypes.h"

namespace disckit
{
AudioCD::AudioCD() : inputs(new AudioInputList()), plugins(new AudioPluginList()) {}

AudioCD::~AudioCD()
{
    if (layout != nullptr)
        layout->Release();
    if (cdText != nullptr)
        cdText->Release();
    inputs->Release();
    plugins->Release();
}

IAudioInputList* AudioCD::GetAudioInputs() { return inputs; }

IAudioPluginList* AudioCD::GetAudioPlugins() { return plugins; }

bool AudioCD::SetWriteMethod(int method)
{
    if (method != WriteMethodSAO)
        return false;
    writeMethod = method;
    return true;
}

void AudioCD::SetSessionLayout(ICDSession* l)
{
    if (l != nullptr)
        l->AddRef();
    if (layout != nullptr)
        layout->Release();
    layout = l;
}

void AudioCD::SetCDTextObject(ICDText* t)
{
    if (t != nullptr)
        t->AddRef();
    if (cdText != nullptr)
        cdText->Release();
    cdText = t;
}

bool AudioCD::WriteDisc()
{
    lastError = ErrorInternal;
    lastSystemError = 0;
    return false;
}

const char16_t* AudioCD::GetErrorMessage(int code)
{
    message = ErrorText::forJob(code);
    return message.c_str();
}
} // namespace disckit
