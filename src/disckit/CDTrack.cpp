/*
 * Owns one index list for its lifetime; GetIndexes lends it without adding a reference.
 */
#include "CDTrack.h"

#include "CDIndexList.h"

namespace disckit
{
CDTrack::CDTrack() : indexes(new CDIndexList()) {}

CDTrack::~CDTrack() { indexes->Release(); }

ICDIndexList* CDTrack::GetIndexes() { return indexes; }
} // namespace disckit
