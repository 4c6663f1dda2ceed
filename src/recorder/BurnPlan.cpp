#include "BurnPlan.h"

#include "model/CDItem.h"
#include "model/CDTextCodec.h"

BurnPlan BurnPlan::of(const CDItem& cd)
{
    BurnPlan plan;
    for (const auto& row : cd.items)
        plan.rows.add(copyIndexItem(*row));
    for (const auto& row : cd.dataItems)
        plan.dataRows.add(copyIndexItem(*row));
    plan.mcn = cd.mcn;
    plan.pregapIsrc = cd.pregapItem != nullptr ? cd.pregapItem->isrc : juce::String();
    for (const auto& row : cd.items)
        if (plan.trackIsrcs.count(row->track) == 0)
            plan.trackIsrcs[row->track] = cd.getISRC(row->track);
    plan.language = cd.language;
    plan.discTitle = cd.discTitle;
    plan.discPerformer = cd.discPerformer;
    plan.discSongwriter = cd.discSongwriter;
    plan.discComposer = cd.discComposer;
    plan.discArranger = cd.discArranger;
    plan.discMessage = cd.discMessage;
    plan.discID = cd.discID;
    plan.genre = cd.genre;
    plan.lastRowPadded = cd.lastItemPadded();
    plan.writeCDText = CDTextCodec::hasCDText(cd);
    plan.cdTextItems = CDTextCodec::leadInItems(cd);
    return plan;
}
