/*
 * Declares a reference-counted list of plain int offsets, holding no object references.
 */
#pragma once

#include <vector>

#include "ICDIndexList.h"
#include "RefCounted.h"

namespace disckit
{
class CDIndexList : public RefCounted<ICDIndexList>
{
public:
    int GetCount() const override;
    int GetItem(int index) const override;
    void Add(int blocksFromIndex1) override;
    void Clear() override;

private:
    std::vector<int> offsets;
};
} // namespace disckit
