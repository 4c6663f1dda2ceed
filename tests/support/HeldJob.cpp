/*
 * Runs a test job whose work reports a status and then blocks at a hold until the test releases it
 * or a stop is requested. The test's waits poll every millisecond for at most sixty seconds. The
 * work and the test share the Hold through a shared pointer, so the work keeps it alive even after
 * the job is gone.
 */
#include "HeldJob.h"

#include <chrono>
#include <thread>

namespace
{
// Long enough for any load; a hold that is never let go fails the test
// instead of hanging it.
constexpr auto bound = std::chrono::seconds(60);

template <typename Condition>
bool waitFor(Condition&& condition)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
}

HeldJob::HeldJob(bool runsAgain) : WorkerJob("Held job", "Waiting", 0.0, runsAgain ? Runs::again : Runs::once)
{
    forwardStop = [count = forwardedStops] { ++*count; };
}

bool HeldJob::waitUntilHeld() const
{
    return waitFor([this] { return hold->held.load(); });
}

bool HeldJob::waitUntilPosted() const
{
    return waitFor([this] { return ! isWorking(); });
}

WorkerJob::Work HeldJob::makeWork()
{
    return [hold = hold](Worker& worker) {
        ++hold->runs;
        // Cleared at the start of each run, so with runsAgain a release left over from the last
        // run does not let the next run pass the hold at once.
        hold->released = false;
        worker.setStatus(heldText);
        worker.setProgress(0.5);
        hold->held = true;
        waitFor([&] { return hold->released.load() || worker.shouldStop(); });
        hold->held = false;
        if (worker.shouldStop())
        {
            hold->stopSeen = true;
            return Result::stopped();
        }
        worker.setStatus(doneText);
        worker.setProgress(1.0);
        return Result::done();
    };
}
