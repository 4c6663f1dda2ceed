#include "BurnPlan.h"

#include "model/CDItem.h"
#include "model/CDTextCodec.h"

namespace
{
// The opened set's stream as lead-in packs. A stream that cannot go into a
// lead-in as it is (a damaged pack, which the set's reader has warned of)
// leaves the disc the program's own CD-TEXT, made from what was read.
CDTextCodec::Bytes openedPacks(const CDItem& cd)
{
    CDTextCodec::Bytes packs;
    std::string reason;
    if (! cd.originalCDText.isEmpty())
        CDTextCodec::fileLeadInPacks(static_cast<const uint8_t*>(cd.originalCDText.getData()),
                                     cd.originalCDText.getSize(), packs, reason);
    return packs;
}
}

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
    plan.cdTextItems = CDTextCodec::leadInItems(cd);
    plan.cdTextPacks = openedPacks(cd);
    plan.writeCDText = CDTextCodec::hasCDText(cd) || ! plan.cdTextPacks.empty();
    return plan;
}

bool BurnPlan::carriesCDText(const CDItem& cd)
{
    return CDTextCodec::hasCDText(cd) || ! openedPacks(cd).empty();
}
