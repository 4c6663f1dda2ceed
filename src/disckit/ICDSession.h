#pragma once

#include "IReference.h"

namespace disckit
{
class ICDTrackList;

// The layout of one session: type, catalogue number and tracks.
class ICDSession : public IReference
{
public:
    virtual void SetSessionType(int type) = 0;   // SessionType
    virtual int GetSessionType() const = 0;
    // 8-bit text, copied; empty or null for none.
    virtual void SetMCN(const char* mcn) = 0;
    virtual const char* GetMCN() const = 0;
    // The session's track list (owned by the session; no reference is handed out).
    virtual ICDTrackList* GetTracks() = 0;
    // First block of the session's lead-out; -1 when unknown (the default).
    virtual void SetLeadOut(int lba) = 0;
    virtual int GetLeadOut() const = 0;
};
} // namespace disckit
