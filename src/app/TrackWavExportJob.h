#pragma once

#include <memory>

#include "base/WorkerJob.h"

class CDItem;
class TrackWavExport;

// "Export Tracks as WAV..." as a job apart from any window: the rows are
// copied when the job is made (on the message thread) and TrackWavExport
// writes them on the worker. A stop, or the job's destruction (which waits
// for the worker to remove its unfinished file), keeps the tracks finished
// before.
class TrackWavExportJob : public WorkerJob
{
public:
    TrackWavExportJob(const CDItem& project, const juce::File& folder);

    int getTrackCount() const;
    // Once the result has arrived: the names of the files written, in order.
    const juce::StringArray& getWritten() const;

private:
    Work makeWork() override;

    std::shared_ptr<TrackWavExport> exporter;
};
