#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include <juce_core/juce_core.h>

#include "JobOutcome.h"

// The frame of a long job (an export, the check of a set, a measurement, a
// burn): the worker thread, the stop request, the bar, the status line and
// the result, which the worker posts to the message thread. A job derives
// from it and keeps only its work:
//
//     class ConvertJob : public WorkerJob
//     {
//     public:
//         ConvertJob(const Files& files) : WorkerJob("Convert", "Converting..."), files(files) {}
//
//     private:
//         Work makeWork() override
//         {
//             return [files = files](Worker& worker) {
//                 for (...)
//                 {
//                     if (worker.shouldStop())
//                         return Result::stopped();
//                     worker.setStatus("Converting " + name + "...");
//                     ...
//                     if (! written)
//                         return Result::failed("The file " + name + " could not be written.");
//                     worker.setProgress(share);
//                 }
//                 return Result::done();
//             };
//         }
//
//         Files files;
//     };
//
// The rules of every job:
// - The work is made on the message thread when the job starts, from what
//   the job copied when it was made, and owns what it reads: it never
//   touches the job, a component or the open project. It reports through
//   its Worker: the bar and the stop request are atomics, status lines and
//   the result are posted to the message thread.
// - Nothing waits for the message thread, so a stop or the job's
//   destruction never deadlocks: the destructor asks the work to stop and
//   waits only for the worker, which waits for no one and ends soon.
// - A message still on its way when the job goes finds no job: onStatus,
//   onFinished and everything posted are never called after the job's
//   destruction has begun.
//
// A job whose work has to reach the job's own members (the burn, which the
// recording layer calls back on the worker) calls stopWorker() first in
// its destructor, before its members go.
//
// Jobs are made, started and destroyed on the message thread.
class WorkerJob
{
private:
    struct Shared;

public:
    // What the work reaches of its job while it runs, on the worker thread.
    class Worker
    {
    public:
        // A stop was asked for (before the start too): end soon.
        bool shouldStop() const;
        // The bar: 0..1, or -1 for a busy bar.
        void setProgress(double value);
        // A new status line for the message thread; a line equal to the
        // last one (or empty) is dropped.
        void setStatus(const juce::String& text);

        // The bar and the stop request themselves, for code that polls and
        // sets them on its own (the level meter's options).
        std::atomic<double>& progress();
        const std::atomic<bool>& stopFlag() const;

    private:
        friend class WorkerJob;
        explicit Worker(std::shared_ptr<Shared> state);
        std::shared_ptr<Shared> shared;
    };

    // What the work hands back.
    struct Result
    {
        JobOutcome outcome = JobOutcome::failed;
        juce::String errorText;  // why it failed

        static Result done() { return { JobOutcome::done, {} }; }
        static Result stopped() { return { JobOutcome::stopped, {} }; }
        static Result failed(const juce::String& why) { return { JobOutcome::failed, why }; }
    };
    using Work = std::function<Result(Worker&)>;

    // Asks a running work to stop and waits for its worker.
    virtual ~WorkerJob();

    // Starts the worker on a work made now. False while the job runs, and
    // once it has run when it runs only once.
    bool start();
    // Asks the work to stop; returns at once. A stop asked for before the
    // first start stops the work as it begins; a new run starts unstopped.
    void requestStop();

    // The bar: 0..1, or -1 for a busy bar. Any thread.
    virtual double getProgress() const;
    // From the start until the worker has posted its result. Any thread.
    bool isWorking() const;

    // On the message thread: from the start until the result has arrived;
    // the result has arrived; what it says.
    bool isRunning() const { return running; }
    bool isFinished() const { return finished; }
    JobOutcome getOutcome() const { return outcome; }
    const juce::String& getErrorText() const { return errorText; }
    bool succeeded() const { return finished && outcome == JobOutcome::done; }
    // The last status line that arrived (the first one is set at the start).
    const juce::String& getStatus() const { return status; }

    // Called on the message thread for each status line, and once the
    // result has arrived (after resultArrived). onFinished may delete the job.
    std::function<void(const juce::String&)> onStatus;
    std::function<void()> onFinished;

protected:
    enum class Runs { once, again };

    // threadName names the worker for a debugger; the status line and the
    // bar are set to firstStatus and firstProgress at each start.
    explicit WorkerJob(const juce::String& threadName, const juce::String& firstStatus = {},
                       double firstProgress = 0.0, Runs runs = Runs::once);

    // The work of one run, made on the message thread by start().
    virtual Work makeWork() = 0;
    // On the message thread once the result has arrived and the worker has
    // ended, before onFinished.
    virtual void resultArrived() {}

    // A stop was asked for. Any thread.
    bool stopRequested() const;
    // Runs the call on the message thread, unless the job is gone by then.
    // Any thread.
    void post(std::function<void()> call) const;
    // Asks the work to stop and waits for the worker; from then on no
    // message reaches the job. For the destructor of a job whose work uses
    // its members.
    void stopWorker();

    // A work that polls a stop flag of its own (the set loader's) raises it
    // here. Set when the job is made; called on the message thread by
    // requestStop() and by the destructor, so it may capture what the work
    // owns, never the job.
    std::function<void()> forwardStop;

private:
    void statusArrived(const juce::String& text);
    void arrived(const Result& result);

    const std::shared_ptr<Shared> shared;
    const juce::String threadName;
    const juce::String firstStatus;
    const double firstProgress;
    const Runs runs;
    std::thread worker;

    bool running = false;
    bool finished = false;
    JobOutcome outcome = JobOutcome::failed;
    juce::String errorText;
    juce::String status;

    JUCE_DECLARE_NON_COPYABLE(WorkerJob)
};
