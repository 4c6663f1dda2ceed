/*
 * Turns an ICDSession layout into a SessionPlan for the recorders, checking it along the way.
 * fromLayout walks the tracks in order, reads each through a TrackHolder that releases it on every
 * exit, and compares each track with the one accepted before it. Text codes are trimmed before
 * they are checked. The first failure stops the walk and returns its code with the reason.
 */
#include "SessionPlan.h"

#include <cctype>

#include "ICDIndexList.h"
#include "ICDSession.h"
#include "ICDTrack.h"
#include "ICDTrackList.h"
#include "KitTypes.h"

namespace disckit
{
namespace
{
// Null reads as empty, and whitespace is stripped from both ends, so "  ABC " gives "ABC".
std::string trimmed(const char* s)
{
    std::string t = s != nullptr ? s : "";
    while (! t.empty() && std::isspace((unsigned char) t.back()))
        t.pop_back();
    std::size_t i = 0;
    while (i < t.size() && std::isspace((unsigned char) t[i]))
        ++i;
    return t.substr(i);
}

// Uppercases in place while checking, so the plan keeps "usabc1234567" as "USABC1234567": five
// letters or digits, then seven digits.
bool validISRC(std::string& isrc)
{
    if (isrc.size() != 12)
        return false;
    for (std::size_t i = 0; i < 12; ++i)
    {
        const auto c = (unsigned char) std::toupper((unsigned char) isrc[i]);
        isrc[i] = (char) c;
        if (i < 5 ? ! std::isalnum(c) : ! std::isdigit(c))
            return false;
    }
    return true;
}

// Releases the track that GetItem handed out when the holder leaves scope, so each early return
// inside the loop still drops it.
struct TrackHolder
{
    ICDTrack* t;
    ~TrackHolder() { if (t != nullptr) t->Release(); }
};
} // namespace

int SessionPlan::fromLayout(ICDSession* layout, SessionPlan& plan, std::string& why)
{
    // Cleared first, so on failure the plan keeps the tracks accepted before the bad one.
    plan.tracks.clear();
    if (layout == nullptr)
    {
        why = "no session layout";
        return ErrorLayout;
    }
    if (layout->GetSessionType() != SessionTypeAudio)
    {
        why = "not an audio session";
        return ErrorLayout;
    }
    plan.mcn = trimmed(layout->GetMCN());
    if (! plan.mcn.empty())
    {
        bool ok = plan.mcn.size() == 13;
        for (char c : plan.mcn)
            ok = ok && std::isdigit((unsigned char) c);
        if (! ok)
        {
            why = "catalogue number \"" + plan.mcn + "\"";
            return ErrorMCN;
        }
    }
    auto* list = layout->GetTracks();
    const int count = list != nullptr ? list->GetCount() : 0;
    if (count < 1 || count > 99)
    {
        why = "a session holds 1 to 99 tracks";
        return ErrorLayout;
    }
    for (int k = 0; k < count; ++k)
    {
        TrackHolder h { list->GetItem(k) };
        if (h.t == nullptr)
        {
            why = "track missing";
            return ErrorLayout;
        }
        PlannedTrack p;
        p.number = k + 1;
        p.start = h.t->GetStart();
        p.index1 = h.t->GetIndex1Start();
        const int end = h.t->GetEnd(), end1 = h.t->GetIndex1End();
        // GetEnd is used when it is not negative; otherwise the index-1 end stands in.
        p.end = end >= 0 ? end : end1;
        const std::string name = "track " + std::to_string(k + 1) + ": ";
        if (h.t->GetTrackType() != TrackTypeAudio)
        {
            why = name + "not an audio track";
            return ErrorLayout;
        }
        if (end >= 0 && end1 >= 0 && end != end1)
        {
            why = name + "the two ends differ";
            return ErrorLayout;
        }
        // Each track must begin right after the previous one ends: a track 1 ending at 14999 makes
        // track 2 start at 15000.
        const int expectedStart = k == 0 ? 0 : plan.tracks.back().end + 1;
        if (p.start != expectedStart)
        {
            why = name + "starts at " + std::to_string(p.start) + ", not at " + std::to_string(expectedStart);
            return ErrorLayout;
        }
        if (p.index1 < p.start || p.index1 > p.end)
        {
            why = name + "index 1 outside the track";
            return ErrorLayout;
        }
        auto* idx = h.t->GetIndexes();
        const int n = idx != nullptr ? idx->GetCount() : 0;
        // Index 1 plus 98 further points gives the 99 a track may have.
        if (n > 98)
        {
            why = name + "more than 99 index points";
            return ErrorLayout;
        }
        // Offsets count from index 1 and must rise strictly from above zero: index 1 at 1000 with
        // offsets 75 and 150 puts index 2 at 1075 and index 3 at 1150.
        int previous = 0;
        for (int i = 0; i < n; ++i)
        {
            const int offset = idx->GetItem(i);
            if (offset <= previous || p.index1 + offset > p.end)
            {
                why = name + "index " + std::to_string(i + 2) + " out of order or outside the track";
                return ErrorLayout;
            }
            previous = offset;
            p.indexes.push_back(p.index1 + offset);
        }
        p.isrc = trimmed(h.t->GetISRC());
        if (! p.isrc.empty() && ! validISRC(p.isrc))
        {
            why = name + "ISRC \"" + p.isrc + "\"";
            return ErrorISRC;
        }
        plan.tracks.push_back(std::move(p));
    }
    why.clear();
    return ErrorNone;
}
} // namespace disckit
