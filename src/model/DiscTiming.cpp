/*
 * Renumbers the audio rows so that tracks rise by one and indexes rise by one within a track, then
 * lays the rows end to end after the pregap. It then places the lead-outs and any data rows after
 * the audio. Each row's new numbers depend only on the previous row's new numbers.
 */
#include "DiscTiming.h"

#include "CDItem.h"

CDDuration DiscTiming::renumberItems(CDItem& cd)
{
    cd.leadOutItem->start = 0;
    cd.dataLeadOutItem->start = 0;
    cd.finalLeadOutItem->start = 0;

    if (! cd.items.isEmpty())
    {
        CDDuration T = cd.pregapItem->length;
        // b and j are the previous row's new track and index; starting at 1 and 0 lets the first
        // row keep (1,0) or (1,1).
        int b = 1, j = 0;
        for (int i = 0; i < cd.items.size(); ++i)
        {
            auto& row = *cd.items[i];
            const int t = row.track, x = row.index;
            int newTrack = t, newIndex = x;
            if (t < b)
            {
                if (x == j)      { newTrack = b + 1; newIndex = x; }
                else if (x > j)  { newTrack = b;     newIndex = j + 1; }
                else             { newTrack = b + 1; newIndex = 0; }
            }
            else if (t == b)
            {
                // For example, after (1,1) a row read as (1,5) becomes (1,2), and another (1,1)
                // becomes (2,1).
                if (x == j && i > 0)   { newTrack = b + 1; }
                else if (x == j)       { /* first row on track 1 index 0: stays behind the pregap row */ }
                else if (x == j + 1)   { }
                else if (x < j)        { newTrack = b + 1; newIndex = 0; }
                else                   { newIndex = j + 1; }
            }
            else
            {
                // A track more than one step on is pulled back: after (1,1), a row (3,1) becomes
                // (2,1).
                if (x > j)              { newTrack = b; }
                else if (t == b + 1)    { }
                else                    { newTrack = b + 1; }
            }
            row.track = newTrack;
            row.index = newIndex;
            b = newTrack;
            j = newIndex;

            row.start = T;
            // Each start is the pregap length plus every earlier row's index offset and length.
            T += CDDuration(row.indexOffset) + row.length;
        }
        // A padded last item puts the lead-out one unit later.
        cd.leadOutItem->start = cd.lastItemPadded() ? T + CDDuration(1) : T;
        cd.finalLeadOutItem->start = cd.leadOutItem->start + cd.leadOutItem->length;
    }

    if (! cd.dataItems.isEmpty())
    {
        cd.dataLeadInItem->start = cd.finalLeadOutItem->start;
        CDDuration T = cd.dataLeadInItem->start + cd.dataLeadInItem->length;
        // Every data row gets the same track, one past the track of the row cd.getItem returns for
        // items.size().
        const int n = cd.getItem(cd.items.size())->track + 1;
        for (auto& row : cd.dataItems)
        {
            row->start = T;
            T += CDDuration(row->indexOffset) + row->length;
            row->track = n;
        }
        const auto& last = *cd.dataItems.getLast();
        // The final lead-out moves after the data lead-out, so the returned total includes the
        // data session.
        cd.dataLeadOutItem->start = last.start + last.length;
        cd.finalLeadOutItem->start = cd.dataLeadOutItem->start + cd.dataLeadOutItem->length;
    }
    return cd.finalLeadOutItem->start;
}
