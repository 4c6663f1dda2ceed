/*
 * Stores index offsets, in blocks from index 1, in the order added; GetItem gives -1 for an index
 * out of range.
 */
#include "CDIndexList.h"

#include <cstddef>

namespace disckit
{
int CDIndexList::GetCount() const { return (int) offsets.size(); }

int CDIndexList::GetItem(int index) const
{
    return index >= 0 && index < (int) offsets.size() ? offsets[(std::size_t) index] : -1;
}

void CDIndexList::Add(int blocksFromIndex1) { offsets.push_back(blocksFromIndex1); }

void CDIndexList::Clear() { offsets.clear(); }
} // namespace disckit
