/*
 * Declares a reference-counted list of IAudioInput pointers; its private destructor keeps outside
 * code from deleting it directly.
 */
#pragma once

#include <vector>

#include "IAudioInputList.h"
#include "RefCounted.h"

namespace disckit
{
class AudioInputList : public RefCounted<IAudioInputList>
{
public:
    int GetCount() const override;
    IAudioInput* GetItem(int index) override;
    void Add(IAudioInput* input) override;
    void Clear() override;

private:
    ~AudioInputList() override;

    std::vector<IAudioInput*> inputs;
};
} // namespace disckit
