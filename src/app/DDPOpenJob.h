#pragma once

#include <memory>

#include "base/WorkerJob.h"
#include "model/DDPSetLoader.h"

class CDItem;

// Opening a DDP image set as a job apart from any window: the worker
// verifies the set against its checksum lists (the one pass over its audio)
// and reads it into a project of the job's own (DDPSetLoader), with the bar
// and the stop request in the loader's Progress. The open project is never
// touched: the caller moves the job's project in once the result has arrived.
class DDPOpenJob : public WorkerJob
{
public:
    explicit DDPOpenJob(const juce::File& folder);

    // 0..1 over the bytes to verify; -1 (a busy bar) until the lists are read.
    double getProgress() const override;

    // Once the result has arrived: what the loader found, and the set's
    // project (rows at the set's frames, referring to its image).
    const DDPSetLoader::Outcome& getLoadOutcome() const { return load->outcome; }
    CDItem& getProject() { return *load->project; }

private:
    struct Load
    {
        DDPSetVerifier::Progress progress;
        std::unique_ptr<CDItem> project;
        DDPSetLoader::Outcome outcome;
    };

    Work makeWork() override;

    juce::File folder;
    std::shared_ptr<Load> load;
};
