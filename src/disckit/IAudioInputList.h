#pragma once

#include "IReference.h"

namespace disckit
{
class IAudioInput;

// The inputs of an audio-CD job, played one after the other.
class IAudioInputList : public IReference
{
public:
    virtual int GetCount() const = 0;
    // A new reference to the input at `index`, or null.
    virtual IAudioInput* GetItem(int index) = 0;
    // The list keeps its own reference.
    virtual void Add(IAudioInput* input) = 0;
    virtual void Clear() = 0;
};
} // namespace disckit
