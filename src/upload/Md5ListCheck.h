#pragma once

#include <juce_core/juce_core.h>

#include "TransferMonitor.h"

// Checks a folder against an MD5 list in the form of "MD5-Checksum.md5": one
// line per file, the digest, a blank, '*' and the name. The digests are taken
// on the "MD5 thread" while a progress window waits.
class Md5ListCheck : private juce::Thread
{
public:
    // 1 all files match, -1 a line without '*', -2 a digest differs, -3 a named
    // file is missing, 0 the check was cancelled.
    struct Outcome
    {
        int code = 1;
        juce::String name;  // the file of the failing line
    };

    Md5ListCheck();
    ~Md5ListCheck() override;

    // The check itself, on the calling thread; shouldStop is asked between
    // reads so a cancel ends it promptly.
    static Outcome check(const juce::File& list, const std::function<bool()>& shouldStop = nullptr);

    // Runs the check on the MD5 thread behind monitor and shows its outcome.
    Outcome run(const juce::File& list, TransferMonitor* monitor);

    // The outcome's box.
    static void report(const Outcome& outcome);

private:
    void run() override;

    juce::File listFile;
    Outcome result;
    std::atomic<bool> finished { false };
};
