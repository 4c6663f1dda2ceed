#pragma once

#include "IReference.h"

namespace disckit
{
// The audio decoders of an audio-CD job. The layer reads WAV files itself.
class IAudioPluginList : public IReference
{
public:
    // True when the decoders (the WAV reader) are available.
    virtual bool LoadConfiguration() = 0;
};
} // namespace disckit
