#pragma once

#include <string>

#include <juce_core/juce_core.h>

namespace disckit
{
struct SessionPlan;

// The files that describe a disc written on a virtual recorder, beside its
// audio "disc.bin": the cue sheet, the CD-TEXT packs, the cdrdao table of
// contents and the manifest of sessions.
class VirtualDiscFiles
{
public:
    // "mm:ss:ff" of a block count.
    static std::string msf(int blocks);

    static std::string cueSheet(const SessionPlan& plan);
    static std::string tocFile(const SessionPlan& plan, const juce::File& bin);
    // The manifest after an audio session: one session.
    static juce::var audioManifest(const SessionPlan& plan, int speedKB);

    // The manifest in `folder` (an empty object when none).
    static juce::var readManifest(const juce::File& folder);
    static bool writeManifest(const juce::File& folder, const juce::var& manifest);
    // Where the next session's data starts after the manifest's last
    // session: its lead-out + 11400 blocks (6750 lead-out, 4500 lead-in and
    // 150 pregap); -1 without a session, or when the last session's
    // lead-out is not a whole number of blocks a disc can have.
    static int nextSessionStart(const juce::var& manifest);
    static int sessionCount(const juce::var& manifest);
};
} // namespace disckit
