#pragma once

#include "CDDuration.h"

class CDItem;

// The timing of the whole disc: track and index numbers, every row's start,
// the lead-out times. The track table shows it; the image writer, the
// reader and the recorder rely on it.
class DiscTiming
{
public:
    // Renumbers the project's rows in place and returns the start of the
    // final lead-out (the disc's total length).
    static CDDuration renumberItems(CDItem& project);
};
