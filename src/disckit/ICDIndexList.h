#pragma once

#include "IReference.h"

namespace disckit
{
// Index points 2 and up of a track, as offsets in blocks from its index 1,
// in ascending order.
class ICDIndexList : public IReference
{
public:
    virtual int GetCount() const = 0;
    // The offset at `index`, or -1 for a bad index.
    virtual int GetItem(int index) const = 0;
    virtual void Add(int blocksFromIndex1) = 0;
    virtual void Clear() = 0;
};
} // namespace disckit
