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
    plan.language = cd.language;
    plan.lastRowPadded = cd.lastItemPadded();
    plan.writeCDText = CDTextCodec::hasCDText(cd);
    plan.cdTextItems = CDTextCodec::leadInItems(cd);
    return plan;
}
