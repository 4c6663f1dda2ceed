#pragma once

#include <memory>

#include "base/WorkerJob.h"
#include "report/LevelMeter.h"

// Measuring the levels of a PQ sheet, as a job apart from any window. It
// works on the track ranges handed to it (plain values: image files and byte
// ranges), never on the open project; LevelMeter runs on the worker with
// the job's bar and stop request as its own.
class PQSheetJob : public WorkerJob
{
public:
    explicit PQSheetJob(std::vector<LevelMeter::TrackRange> ranges, int workers = 0);

    // Once the result has arrived.
    const LevelMeter::Result& getLevels() const { return *levels; }

private:
    Work makeWork() override;

    std::vector<LevelMeter::TrackRange> ranges;
    int workers = 0;
    std::shared_ptr<LevelMeter::Result> levels = std::make_shared<LevelMeter::Result>();
};
