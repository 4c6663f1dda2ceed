#pragma once

#include <juce_core/juce_core.h>

#include "model/CDTextCodec.h"
#include "model/IndexItem.h"

class CDItem;

// What a burn needs from the project, copied on the message thread before the
// job starts: the rows (copies, not shared with the open project), the codes
// and the CD-TEXT. The worker reads only this, never the project itself.
struct BurnPlan
{
    IndexItemList rows;      // audio rows in disc order
    IndexItemList dataRows;  // the data session's rows of an Enhanced CD
    juce::String mcn;
    juce::String pregapIsrc;                 // track 1's ISRC
    int language = 0;
    bool lastRowPadded = false;
    bool writeCDText = false;
    CDTextCodec::Items cdTextItems;  // the lead-in's CD-TEXT, pack type and track -> text

    // Copies the project. Must run on the message thread.
    static BurnPlan of(const CDItem& project);
};
