#pragma once

#include <functional>
#include <memory>
#include <thread>

#include <juce_events/juce_events.h>

#include "model/DDPSetLoader.h"

class CDItem;

// Opening a DDP image set as a job apart from any window: the worker
// verifies the set against its checksum lists (the one pass over its audio)
// and reads it into a project of the job's own (DDPSetLoader); the bar and
// the stop request live in the loader's atomic Progress, and the result is
// posted to the message thread. The open project is never touched: the
// caller moves the job's project in once the result has arrived. Nothing
// here waits for the message thread, so a stop or the job's destruction
// (which stops the worker and waits for it) never deadlocks.
class DDPOpenJob
{
public:
    explicit DDPOpenJob(const juce::File& folder);
    ~DDPOpenJob();

    void start();
    void requestStop() { shared->progress.stopRequested = true; }
    // 0..1 over the bytes to verify; -1 (a busy bar) until the lists are read.
    double getProgress() const;

    // On the message thread, once the result has arrived.
    bool isFinished() const { return finished; }
    const DDPSetLoader::Outcome& getOutcome() const { return outcome; }
    // The set's project (rows at the set's frames, referring to its image).
    CDItem& getProject() { return *project; }

    std::function<void()> onFinished;

private:
    struct Shared
    {
        DDPSetVerifier::Progress progress;
        DDPOpenJob* owner = nullptr;  // message thread only
    };

    void run();
    void arrived();

    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    juce::File folder;
    std::unique_ptr<CDItem> project;
    DDPSetLoader::Outcome outcome;  // the worker's until it posts the result
    std::thread worker;
    bool finished = false;

    JUCE_DECLARE_NON_COPYABLE(DDPOpenJob)
};
