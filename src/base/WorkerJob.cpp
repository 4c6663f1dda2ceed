#include "WorkerJob.h"

#include <system_error>

#include <juce_events/juce_events.h>

// What the worker and the messages on their way share with the job; it
// outlives the job for as long as one of them holds it.
struct WorkerJob::Shared
{
    std::atomic<double> progress { 0.0 };
    std::atomic<bool> stop { false };
    std::atomic<bool> working { false };
    WorkerJob* owner = nullptr;  // message thread only; null once the job is going
    juce::String lastStatus;     // the worker's: the last line it posted
};

//==============================================================================
WorkerJob::Worker::Worker(std::shared_ptr<Shared> state) : shared(std::move(state)) {}

bool WorkerJob::Worker::shouldStop() const
{
    return shared->stop.load();
}

void WorkerJob::Worker::setProgress(double value)
{
    shared->progress = value;
}

void WorkerJob::Worker::setStatus(const juce::String& text)
{
    if (text.isEmpty() || text == shared->lastStatus)
        return;
    shared->lastStatus = text;
    juce::MessageManager::callAsync([state = shared, text] {
        if (state->owner != nullptr)
            state->owner->statusArrived(text);
    });
}

std::atomic<double>& WorkerJob::Worker::progress()
{
    return shared->progress;
}

const std::atomic<bool>& WorkerJob::Worker::stopFlag() const
{
    return shared->stop;
}

//==============================================================================
WorkerJob::WorkerJob(const juce::String& name, const juce::String& status0, double progress0, Runs r)
    : shared(std::make_shared<Shared>()), threadName(name), firstStatus(status0), firstProgress(progress0), runs(r)
{
    shared->owner = this;
    shared->progress = firstProgress;
}

WorkerJob::~WorkerJob()
{
    stopWorker();
}

void WorkerJob::stopWorker()
{
    shared->owner = nullptr;
    requestStop();
    if (worker.joinable())
        worker.join();
}

bool WorkerJob::start()
{
    if (running || (finished && runs == Runs::once) || shared->owner == nullptr)
        return false;
    if (finished)
        shared->stop = false;  // a new run
    finished = false;
    shared->progress = firstProgress;
    shared->lastStatus = firstStatus;
    auto work = makeWork();
    shared->working = true;
    try
    {
        worker = std::thread([state = shared, work = std::move(work), name = threadName]() mutable {
            juce::Thread::setCurrentThreadName(name);
            Result result;
            {
                Worker reports(state);
                result = work(reports);
                work = nullptr;  // what the work owned goes before the result is told
            }
            // The last act of the worker: the job's arrival joins it.
            juce::MessageManager::callAsync([state, result] {
                if (state->owner != nullptr)
                    state->owner->arrived(result);
            });
            state->working = false;
        });
    }
    catch (const std::system_error&)
    {
        shared->working = false;
        return false;
    }
    running = true;
    if (firstStatus.isNotEmpty())
        statusArrived(firstStatus);
    return true;
}

void WorkerJob::requestStop()
{
    shared->stop = true;
    if (forwardStop)
        forwardStop();
}

bool WorkerJob::stopRequested() const
{
    return shared->stop.load();
}

double WorkerJob::getProgress() const
{
    return shared->progress.load();
}

bool WorkerJob::isWorking() const
{
    return shared->working.load();
}

void WorkerJob::post(std::function<void()> call) const
{
    juce::MessageManager::callAsync([state = shared, call = std::move(call)] {
        if (state->owner != nullptr)
            call();
    });
}

void WorkerJob::statusArrived(const juce::String& text)
{
    status = text;
    if (onStatus)
        onStatus(text);
}

void WorkerJob::arrived(const Result& result)
{
    // Posting this was the worker's last act: it has ended or is ending.
    if (worker.joinable())
        worker.join();
    running = false;
    finished = true;
    outcome = result.outcome;
    errorText = result.errorText;
    const auto state = shared;
    resultArrived();
    // resultArrived may have ended the job.
    if (state->owner == this && onFinished)
        onFinished();
}
