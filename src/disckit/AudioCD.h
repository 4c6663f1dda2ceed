/*
 * Holds the settings of one audio-CD write as plain fields, set through the IAudioCD setters: the
 * device, callback, session layout, CD-TEXT object, write method and the temp-file, simulate and
 * close-disc flags. Inputs and plugins are lists reached through GetAudioInputs and
 * GetAudioPlugins. Errors are kept as a code, a system error and a reason. The destructor is
 * private, so code outside the class cannot delete an object; it goes away through RefCounted.
 */
#pragma once

#include <string>

#include "IAudioCD.h"
#include "RefCounted.h"

namespace disckit
{
class AudioInputList;
class AudioPluginList;

class AudioCD : public RefCounted<IAudioCD>
{
public:
    AudioCD();

    // SetDevice and SetCallback store the pointer as given, without AddRef.
    void SetDevice(IDevice* d) override { device = d; }
    IAudioInputList* GetAudioInputs() override;
    IAudioPluginList* GetAudioPlugins() override;
    void SetDecodeToTempFiles(bool v) override { decodeToTempFiles = v; }
    void SetSimulateBurn(bool v) override { simulate = v; }
    void SetCallback(IAudioCDCallback* c) override { callback = c; }
    bool SetWriteMethod(int method) override;
    void SetSessionLayout(ICDSession* layout) override;
    void SetCDTextObject(ICDText* text) override;
    void SetCloseDisc(bool v) override { closeDisc = v; }
    bool WriteDisc() override;

    int GetLastError() const override { return lastError; }
    int GetLastSystemError() const override { return lastSystemError; }
    const char16_t* GetErrorMessage(int code) override;

private:
    ~AudioCD() override;

    bool fail(int code, int system = 0, std::string why = {});

    IDevice* device = nullptr;
    AudioInputList* inputs;
    AudioPluginList* plugins;
    IAudioCDCallback* callback = nullptr;
    ICDSession* layout = nullptr;
    ICDText* cdText = nullptr;
    // The disc is closed after writing unless SetCloseDisc(false) is called; simulation and
    // temp-file decoding start off.
    bool decodeToTempFiles = false, simulate = false, closeDisc = true;
    int writeMethod = 0;
    int lastError = 0, lastSystemError = 0;
    std::string detail;   // the reason behind the last error, when known
    std::u16string message;
};
} // namespace disckit
