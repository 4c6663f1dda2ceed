/*
 * Keeps audio inputs in the order added, each holding one reference that Add takes and Clear or
 * the destructor drops. Add ignores null. GetItem returns null out of range, else one more
 * reference for the caller to release.
 */
#include "AudioInputList.h"

#include <cstddef>

#include "IAudioInput.h"

namespace disckit
{
AudioInputList::~AudioInputList() { Clear(); }

int AudioInputList::GetCount() const { return (int) inputs.size(); }

IAudioInput* AudioInputList::GetItem(int index)
{
    if (index < 0 || index >= (int) inputs.size())
        return nullptr;
    auto* i = inputs[(std::size_t) index];
    i->AddRef();
    return i;
}

void AudioInputList::Add(IAudioInput* input)
{
    if (input == nullptr)
        return;
    input->AddRef();
    inputs.push_back(input);
}

void AudioInputList::Clear()
{
    for (auto* i : inputs)
        i->Release();
    inputs.clear();
}
} // namespace disckit
