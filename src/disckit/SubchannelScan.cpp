#include "SubchannelScan.h"

namespace disckit
{
namespace
{
int keyOf(const SubQ& q) { return q.track * 100 + q.index; }
}

bool SubchannelScan::probe(int lba, int& key)
{
    if (keepGoing && ! keepGoing())
    {
        stopped = true;
        return false;
    }
    SubQ q;
    if (! readQ || ! readQ(lba, q))
    {
        failedLba = lba;
        return false;
    }
    key = keyOf(q);
    if (progress)
        progress(lba);
    return true;
}

// Appends (address, key) for every block in (lo, hi] whose key differs from
// the block before it, assuming keys never go back inside the range.
bool SubchannelScan::bisect(int lo, int keyLo, int hi, int keyHi, std::vector<std::pair<int, int>>& changes)
{
    if (keyLo == keyHi)
        return true;
    if (hi - lo == 1)
    {
        changes.emplace_back(hi, keyHi);
        return true;
    }
    const int mid = lo + (hi - lo) / 2;
    int keyMid = 0;
    if (! probe(mid, keyMid))
        return false;
    return bisect(lo, keyLo, mid, keyMid, changes) && bisect(mid, keyMid, hi, keyHi, changes);
}

JobOutcome SubchannelScan::scan(const std::vector<DiscToc::Track>& tocTracks, int leadout,
                                            std::vector<Track>& out)
{
    out.clear();
    stopped = false;
    failedLba = -1;

    for (size_t i = 0; i < tocTracks.size(); ++i)
    {
        Track t;
        t.number = tocTracks[i].number;
        t.index1 = tocTracks[i].start;
        t.start = i == 0 ? 0 : t.index1;
        t.end = (i + 1 < tocTracks.size() ? tocTracks[i + 1].start : leadout) - 1;
        out.push_back(t);
    }

    for (size_t i = 0; i < out.size(); ++i)
    {
        auto& t = out[i];
        const int lo = t.index1;
        const int hi = t.end;
        if (hi < lo)
            continue;
        int keyLo = 0, keyHi = 0;
        if (! probe(lo, keyLo) || (hi > lo && ! probe(hi, keyHi)))
            return stopped ? JobOutcome::stopped : JobOutcome::failed;
        if (hi == lo)
            keyHi = keyLo;

        std::vector<std::pair<int, int>> changes;
        if (! bisect(lo, keyLo, hi, keyHi, changes))
            return stopped ? JobOutcome::stopped : JobOutcome::failed;

        int lastIndex = 1;
        for (const auto& [lba, key] : changes)
        {
            const int track = key / 100, index = key % 100;
            if (track == t.number && index > lastIndex)
            {
                // Index numbers that skip (2 then 4) still mark points in order.
                t.indexes.push_back(lba);
                lastIndex = index;
            }
            else if (i + 1 < out.size() && track == out[i + 1].number && index == 0)
            {
                // The next track's pregap: this track ends before it.
                out[i + 1].start = lba;
                t.end = lba - 1;
                break;
            }
        }
        // Index points that fell into the next track's pregap do not belong here.
        while (! t.indexes.empty() && t.indexes.back() > t.end)
            t.indexes.pop_back();
    }
    return JobOutcome::done;
}
}
