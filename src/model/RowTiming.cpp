/*
 * Keys file rows by folder, name and file offset in frames, measures each row's samples with
 * sampleCounts, then walks the rearranged list in order, rewriting new file rows so each sees its
 * predecessor's already updated leftover.
 */
#include "RowTiming.h"

#include <map>
#include <tuple>

namespace
{
using Key = std::tuple<juce::String, juce::String, int>;

Key keyOf(const IndexItem& row)
{
    return { row.fileDir, row.fileName, row.fileOffset.getTimeInFrames() };
}
}

juce::Array<juce::int64> RowTiming::sampleCounts(const IndexItemList& rows, int leftoverBefore)
{
    juce::Array<juce::int64> counts;
    int previous = leftoverBefore;
    for (const auto& row : rows)
    {
        // Length 10 frames, leftover 100 after a row with leftover 50 gives 10 x 588 + 100 - 50 =
        // 5930 samples.
        counts.add((juce::int64) row->length.getTimeInFrames() * 588 + row->leftoverSamples - previous);
        previous = row->leftoverSamples;
    }
    return counts;
}

void RowTiming::setSampleCount(IndexItem& row, juce::int64 count, int previousLeftover)
{
    const juce::int64 total = count + previousLeftover;
    // Reverses the example: count 5930 after leftover 50 gives total 5980, so 10 frames and
    // leftover 100.
    const juce::int64 frames = total / 588;
    row.length = CDDuration((int) frames);
    row.leftoverSamples = (int) (total - frames * 588);
}

void RowTiming::keepSamples(const IndexItemList& before, const IndexItemList& after, int leftoverBefore)
{
    // emplace keeps the first row with a given key; later duplicates do not replace its count.
    std::map<Key, juce::int64> wanted;
    const auto beforeCounts = sampleCounts(before, leftoverBefore);
    for (int i = 0; i < before.size(); ++i)
        if (before[i]->hasFile())
            wanted.emplace(keyOf(*before[i]), beforeCounts[i]);

    const auto nowCounts = sampleCounts(after, leftoverBefore);
    int previous = leftoverBefore;
    for (int i = 0; i < after.size(); ++i)
    {
        auto& row = *after[i];
        if (row.hasFile() && ! before.contains(after[i]))
        {
            juce::int64 count = nowCounts[i];
            if (auto it = wanted.find(keyOf(row)); it != wanted.end())
                count = it->second;
            // A negative count leaves the row as it is.
            if (count >= 0)
                setSampleCount(row, count, previous);
        }
        previous = row.leftoverSamples;
    }
}
