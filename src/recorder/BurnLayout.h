#pragma once

#include "BurnPlan.h"
#include "KitRef.h"

namespace disckit
{
class ICDSession;
class ICDText;
}

// The audio session as the recorder gets it, built from a burn plan: one
// track per track number starting at its pause (track 1 at 0), index 1, the
// index points 2 and up relative to index 1, the ISRCs and the MCN; and the
// CD-TEXT items of the disc and of every index-1 row, or an opened set's
// CD-TEXT packs as they are. Plain functions of the plan, so any thread may
// call them.
class BurnLayout
{
public:
    static KitRef<disckit::ICDSession> createAudioSession(const BurnPlan& plan);
    static void setCDText(disckit::ICDText& text, const BurnPlan& plan);
};
