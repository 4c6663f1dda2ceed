/*
 * Holds one track's layout for ICDTrack: its type, start, index 1 start and end, end, ISRC and a
 * list of further index offsets.
 */
#pragma once

#include <string>

#include "ICDTrack.h"
#include "RefCounted.h"

namespace disckit
{
class CDIndexList;

class CDTrack : public RefCounted<ICDTrack>
{
public:
    CDTrack();

    void SetTrackType(int type) override { trackType = type; }
    int GetTrackType() const override { return trackType; }
    void SetStart(int lba) override { start = lba; }
    int GetStart() const override { return start; }
    void SetIndex1Start(int lba) override { index1Start = lba; }
    int GetIndex1Start() const override { return index1Start; }
    void SetIndex1End(int lba) override { index1End = lba; }
    int GetIndex1End() const override { return index1End; }
    void SetEnd(int lba) override { end = lba; }
    int GetEnd() const override { return end; }
    // A null ISRC is stored as empty, so GetISRC never returns null.
    void SetISRC(const char* text) override { isrc = text != nullptr ? text : ""; }
    const char* GetISRC() const override { return isrc.c_str(); }
    ICDIndexList* GetIndexes() override;

private:
    ~CDTrack() override;

    int trackType = 0;
    // Addresses are LBAs; index1End and end stay -1 until set, while start and index1Start begin
    // at 0.
    int start = 0, index1Start = 0, index1End = -1, end = -1;
    std::string isrc;
    CDIndexList* indexes;
};
} // namespace disckit
