#pragma once

#include <atomic>
#include <memory>

#include "base/WorkerJob.h"

// A job whose work reports a status line, then waits at a hold until the
// test lets it go or a stop comes: a test acts at a known point of a
// running job, never by timing. Released, the work reports a second line
// and ends as done; stopped at the hold, as stopped.
class HeldJob : public WorkerJob
{
public:
    // What the work and the test share; it outlives the job.
    struct Hold
    {
        std::atomic<int> runs { 0 };        // works begun
        std::atomic<bool> held { false };   // the current work waits at the hold
        std::atomic<bool> released { false };
        std::atomic<bool> stopSeen { false };
    };

    explicit HeldJob(bool runsAgain = false);

    // On the test's thread, running no messages (the worker needs none): the
    // work has come to its hold; the worker has posted its result, which
    // the job has not received yet. False after a generous bound.
    bool waitUntilHeld() const;
    bool waitUntilPosted() const;
    void release() { hold->released = true; }

    using WorkerJob::stopRequested;

    // Lines the work reports.
    static constexpr const char* heldText = "Held";
    static constexpr const char* doneText = "Done";

    const std::shared_ptr<Hold> hold = std::make_shared<Hold>();
    // Set to be called by requestStop() and the destruction, as a work with
    // a stop flag of its own sets it.
    std::shared_ptr<std::atomic<int>> forwardedStops = std::make_shared<std::atomic<int>>(0);

private:
    Work makeWork() override;
};
