#pragma once

#include "model/IndexItem.h"

// The sample arithmetic of the row list. A row with a file plays
// length x 588 + leftoverSamples - (leftoverSamples of the row before it)
// samples, so its length and leftover depend on its neighbour: whenever the
// list is rearranged these are recomputed so that every file row keeps the
// samples it had.
class RowTiming
{
public:
    // The samples each row plays in this arrangement; leftoverBefore is the
    // leftover of the row before the first (the pregap row's).
    static juce::Array<juce::int64> sampleCounts(const IndexItemList& rows, int leftoverBefore = 0);

    // Sets length and leftover so that the row plays count samples after a
    // row with previousLeftover leftover samples.
    static void setSampleCount(IndexItem& row, juce::int64 count, int previousLeftover);

    // After an edit that made `after` out of copies of the rows of `before`:
    // every file row of `after` plays the samples its original (same folder,
    // name and file offset) played in `before`; rows not found there keep the
    // samples they play now. Pause rows keep their frames. Rows that `before`
    // holds itself are never changed.
    static void keepSamples(const IndexItemList& before, const IndexItemList& after, int leftoverBefore = 0);
};
