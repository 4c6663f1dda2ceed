#pragma once

#include "IAudioPluginList.h"
#include "RefCounted.h"

namespace disckit
{
// The layer decodes WAV itself (WavReader), so the configuration is always there.
class AudioPluginList : public RefCounted<IAudioPluginList>
{
public:
    bool LoadConfiguration() override;
};
} // namespace disckit
