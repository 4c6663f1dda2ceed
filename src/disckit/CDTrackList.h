/*
 * Declares a reference-counted track list; its private destructor keeps outside code from deleting
 * it directly.
 */
#pragma once

#include <vector>

#include "ICDTrackList.h"
#include "RefCounted.h"

namespace disckit
{
class CDTrackList : public RefCounted<ICDTrackList>
{
public:
    int GetCount() const override;
    ICDTrack* GetItem(int index) override;
    void Add(ICDTrack* track) override;
    void Clear() override;

private:
    ~CDTrackList() override;

    std::vector<ICDTrack*> tracks;
};
} // namespace disckit
