#pragma once

#include <functional>

#include <juce_core/juce_core.h>

#include "model/DDPSetLoader.h"

class CDItem;
class OpenedCDText;
class Prompter;

// Step 1's "Open DDP": asks for the set's folder, verifies and reads it
// (DDPOpenJob) behind a window with a bar and "Stop", and shows what
// happened. A damaged or unreadable set is refused with a box that names
// each bad file, and the open project stays as it was; a set without a
// checksum list may be opened after the person says so. Only a set read in
// full becomes the project: emptyProject runs, then the set's rows, codes
// and texts move in, and a box says what was found.
class DDPOpenCommand
{
public:
    static constexpr const char* title = "Open DDP";

    static bool run(CDItem& project, OpenedCDText& openedText, const std::function<void()>& emptyProject,
                    Prompter& prompter);

    // What follows the job, on its outcome and its project: the boxes, and
    // the hand-over when the set may be opened. Tests call it directly.
    static bool handOver(const juce::File& folder, const DDPSetLoader::Outcome& outcome, CDItem& loaded,
                         CDItem& project, OpenedCDText& openedText, const std::function<void()>& emptyProject,
                         Prompter& prompter);

    // The box that refuses a set: the folder, then each bad file with its status.
    static juce::String refusalText(const juce::File& folder, const DDPSetLoader::Outcome& outcome);
    // The box after the open: tracks, length, MCN, CD-TEXT blocks, the checksum result.
    static juce::String summaryText(const DDPSetLoader::Outcome& outcome);
};
