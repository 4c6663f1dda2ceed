#pragma once

#include "IReference.h"

namespace disckit
{
class ICDTrack;

// The tracks of a session layout, in disc order.
class ICDTrackList : public IReference
{
public:
    virtual int GetCount() const = 0;
    // A new reference to the track at `index`, or null.
    virtual ICDTrack* GetItem(int index) = 0;
    // The list keeps its own reference.
    virtual void Add(ICDTrack* track) = 0;
    virtual void Clear() = 0;
};
} // namespace disckit
