/*
 * Holds one session's layout: its type, catalogue number, lead-out address and track list, each
 * set and read back through ICDSession.
 */
#pragma once

#include <string>

#include "ICDSession.h"
#include "RefCounted.h"

namespace disckit
{
class CDTrackList;

class CDSession : public RefCounted<ICDSession>
{
public:
    CDSession();

    void SetSessionType(int type) override { sessionType = type; }
    int GetSessionType() const override { return sessionType; }
    // A null MCN is stored as empty, so GetMCN never returns null.
    void SetMCN(const char* text) override { mcn = text != nullptr ? text : ""; }
    const char* GetMCN() const override { return mcn.c_str(); }
    ICDTrackList* GetTracks() override;
    void SetLeadOut(int lba) override { leadOut = lba; }
    int GetLeadOut() const override { return leadOut; }

private:
    ~CDSession() override;

    int sessionType = 0;
    std::string mcn;
    // Stays -1 until SetLeadOut is called.
    int leadOut = -1;
    CDTrackList* tracks;
};
} // namespace disckit
