/*
 * Runs LevelMeter on a WorkerJob's worker. makeWork hands the worker copies of the ranges and the
 * worker count, and shares one result object with the job. The job then reads that object through
 * getLevels once the work ends.
 */
#include "PQSheetJob.h"

PQSheetJob::PQSheetJob(std::vector<LevelMeter::TrackRange> r, int w)
    : WorkerJob("Level meter", "Measuring levels..."), ranges(std::move(r)), workers(w)
{
}

WorkerJob::Work PQSheetJob::makeWork()
{
    // The capture copies the shared pointer, so the result written on the worker lands in the
    // job's own result object.
    return [ranges = ranges, count = workers, levels = levels](Worker& worker) {
        LevelMeter::Options options;
        options.workers = count;
        options.progress = &worker.progress();
        options.stop = &worker.stopFlag();
        *levels = LevelMeter::measure(ranges, options);
        using Outcome = LevelMeter::Result::Outcome;
        // A measured result maps to done and a stopped one to stopped. A failed result breaks out
        // of the switch and is reported as failed with the meter's error text.
        switch (levels->outcome)
        {
            case Outcome::measured: return Result::done();
            case Outcome::stopped: return Result::stopped();
            case Outcome::failed: break;
        }
        return Result::failed(levels->errorText);
    };
}
