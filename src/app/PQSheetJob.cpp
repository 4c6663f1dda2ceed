#include "PQSheetJob.h"

PQSheetJob::PQSheetJob(std::vector<LevelMeter::TrackRange> r, int w) : ranges(std::move(r)), workers(w)
{
    shared->owner = this;
}

PQSheetJob::~PQSheetJob()
{
    shared->owner = nullptr;
    shared->stop = true;
    if (worker.joinable())
        worker.join();
}

void PQSheetJob::start()
{
    if (worker.joinable() || finished)
        return;
    worker = std::thread([state = shared, copy = ranges, count = workers] {
        LevelMeter::Options options;
        options.workers = count;
        options.progress = &state->progress;
        options.stop = &state->stop;
        auto r = std::make_shared<LevelMeter::Result>(LevelMeter::measure(copy, options));
        juce::MessageManager::callAsync([state, r] {
            if (state->owner != nullptr)
                state->owner->resultArrived(std::move(*r));
        });
    });
}

void PQSheetJob::requestStop()
{
    shared->stop = true;
}

void PQSheetJob::resultArrived(LevelMeter::Result r)
{
    // Posting this was the worker's last act: it has ended or is ending.
    if (worker.joinable())
        worker.join();
    result = std::move(r);
    finished = true;
    if (onFinished)
        onFinished();
}
