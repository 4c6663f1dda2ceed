#pragma once

#include "IReference.h"

namespace disckit
{
// One audio source of an audio-CD job: a 44.1 kHz 16-bit stereo PCM WAV file.
class IAudioInput : public IReference
{
public:
    virtual void SetFilePath(const char16_t* path) = 0;
    virtual const char16_t* GetFilePath() const = 0;
};
} // namespace disckit
