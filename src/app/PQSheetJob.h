#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include <juce_events/juce_events.h>

#include "report/LevelMeter.h"

// Measuring the levels of a PQ sheet, as a job apart from any window. It
// works on the track ranges handed to it (plain values: image files and byte
// ranges), never on the open project; LevelMeter runs on the job's thread
// with the bar and the stop request in atomics, and the result is posted to
// the message thread. Nothing here waits for the message thread, so a stop
// request or the job's destruction (which stops the worker and waits for
// it) never deadlocks.
class PQSheetJob
{
public:
    explicit PQSheetJob(std::vector<LevelMeter::TrackRange> ranges, int workers = 0);
    ~PQSheetJob();

    void start();
    void requestStop();

    // 0..1. Any thread.
    double getProgress() const { return shared->progress.load(); }

    // On the message thread, once the result has arrived.
    bool isFinished() const { return finished; }
    const LevelMeter::Result& getResult() const { return result; }

    // Called on the message thread once the result has arrived.
    std::function<void()> onFinished;

private:
    struct Shared
    {
        std::atomic<double> progress { 0.0 };
        std::atomic<bool> stop { false };
        PQSheetJob* owner = nullptr;  // message thread only; null once the job is gone
    };

    void resultArrived(LevelMeter::Result r);

    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    std::vector<LevelMeter::TrackRange> ranges;
    int workers = 0;
    std::thread worker;
    bool finished = false;
    LevelMeter::Result result;

    JUCE_DECLARE_NON_COPYABLE(PQSheetJob)
};
