#pragma once

#include "IReference.h"

namespace disckit
{
class IAudioCDCallback;
class IAudioInputList;
class IAudioPluginList;
class ICDSession;
class ICDText;
class IDevice;

// An audio-CD job: one audio session written Session-At-Once from one WAV
// input, laid out by a session layout, with an optional CD-TEXT block.
class IAudioCD : public IReference
{
public:
    // The recorder (no reference is taken; it must outlive the job's use).
    virtual void SetDevice(IDevice* device) = 0;
    virtual IAudioInputList* GetAudioInputs() = 0;     // owned by the job
    virtual IAudioPluginList* GetAudioPlugins() = 0;   // owned by the job
    virtual void SetDecodeToTempFiles(bool decodeToTempFiles) = 0;
    virtual void SetSimulateBurn(bool simulate) = 0;
    virtual void SetCallback(IAudioCDCallback* callback) = 0;
    // WriteMethodSAO; false when the recorder cannot write that way.
    virtual bool SetWriteMethod(int method) = 0;
    // The job keeps its own references.
    virtual void SetSessionLayout(ICDSession* layout) = 0;
    virtual void SetCDTextObject(ICDText* text) = 0;
    // False leaves the disc open for another session.
    virtual void SetCloseDisc(bool close) = 0;
    // Writes the session; blocks until done, calling back on this thread.
    virtual bool WriteDisc() = 0;

    virtual int GetLastError() const = 0;
    virtual int GetLastSystemError() const = 0;
    virtual const char16_t* GetErrorMessage(int code) = 0;
};
} // namespace disckit
