#pragma once

namespace disckit
{
enum EAudioCDStatus : int
{
    AudioCDStatusInitializing = 0,
    AudioCDStatusInitializingDecoder = 1,
    AudioCDStatusInitializingDevice = 2,
    AudioCDStatusDecoding = 3,
    AudioCDStatusWriting = 4,
    AudioCDStatusWritingLeadOut = 5,
};

// Reports of IAudioCD::WriteDisc, called synchronously on the thread that
// called it.
class IAudioCDCallback
{
public:
    virtual ~IAudioCDCallback() = default;
    // Blocks written so far of all blocks of the session.
    virtual void OnProgress(unsigned position, unsigned all) {}
    virtual void OnStatus(EAudioCDStatus status) {}
    virtual void OnTrackStatus(int track, int percent) {}
    // False abandons the write (ErrorInterrupted).
    virtual bool OnContinueBurn() { return true; }
};
} // namespace disckit
