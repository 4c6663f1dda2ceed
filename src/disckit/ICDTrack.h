#pragma once

#include "IReference.h"

namespace disckit
{
class ICDIndexList;

// One track of a session layout. Addresses are logical block addresses;
// the ends are inclusive.
class ICDTrack : public IReference
{
public:
    virtual void SetTrackType(int type) = 0;     // TrackType
    virtual int GetTrackType() const = 0;
    virtual void SetStart(int lba) = 0;          // first block, pregap included
    virtual int GetStart() const = 0;
    virtual void SetIndex1Start(int lba) = 0;
    virtual int GetIndex1Start() const = 0;
    virtual void SetIndex1End(int lba) = 0;      // last block of the track
    virtual int GetIndex1End() const = 0;
    virtual void SetEnd(int lba) = 0;            // last block of the whole track
    virtual int GetEnd() const = 0;
    // 8-bit text, copied; empty or null for none.
    virtual void SetISRC(const char* isrc) = 0;
    virtual const char* GetISRC() const = 0;
    // The track's index list (owned by the track; no reference is handed out).
    virtual ICDIndexList* GetIndexes() = 0;
};
} // namespace disckit
