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
    // An opened set's CD-TEXT packs, written as they are in place of the
    // items (every block and language, the character codes, the UPC/ISRC
    // packs): the project's originalCDText, which holds the set's stream
    // while the project's CD-TEXT is still the one opened from it. Empty
    // when there is none or it cannot go into a lead-in as it is.
    CDTextCodec::Bytes cdTextPacks;

    // Copies the project. Must run on the message thread.
    static BurnPlan of(const CDItem& project);

    // Whether a burn of the project writes CD-TEXT (on a recorder that can).
    static bool carriesCDText(const CDItem& project);
};
