/*
 * Holds one reference per track added, ignoring null, and drops them in Clear and the destructor.
 * GetItem returns null out of range, else adds a reference the caller releases.
 */
#include "CDTrackList.h"

#include <cstddef>

#include "ICDTrack.h"

namespace disckit
{
CDTrackList::~CDTrackList() { Clear(); }

int CDTrackList::GetCount() const { return (int) tracks.size(); }

ICDTrack* CDTrackList::GetItem(int index)
{
    if (index < 0 || index >= (int) tracks.size())
        return nullptr;
    auto* t = tracks[(std::size_t) index];
    t->AddRef();
    return t;
}

void CDTrackList::Add(ICDTrack* track)
{
    if (track == nullptr)
        return;
    track->AddRef();
    tracks.push_back(track);
}

void CDTrackList::Clear()
{
    for (auto* t : tracks)
        t->Release();
    tracks.clear();
}
} // namespace disckit
