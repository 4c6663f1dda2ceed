#pragma once

#include <memory>

#include <juce_cryptography/juce_cryptography.h>

#include "base/WorkerJob.h"
#include "model/TrackSource.h"

class CDItem;

// Writing the project as a DDP image set, as a job apart from any window.
// The project and the cipher are copied when the job is made (on the message
// thread), so the worker never reads the open project; the model's DDPWriter
// runs on the worker with the bar busy and the status "Preparing to
// write..." at the start. A stop ends the write with "Process interrupted."
// and leaves none of the set's files behind; so does the job's destruction,
// which waits for the worker to clear away what it wrote.
class DDPExportJob : public WorkerJob
{
public:
    DDPExportJob(const CDItem& project, const juce::File& folder, bool writeCDText, const juce::BlowFish& cipher);

    // Each track's source and what its conversion lost (DDPWriter::sources),
    // once the job has finished with the set written.
    const TrackSources& getSources() const { return *sources; }

private:
    Work makeWork() override;

    std::shared_ptr<CDItem> project;
    juce::File folder;
    bool writeCDText;
    juce::BlowFish cipher;
    // Filled by the worker before it posts its result; read after it arrived.
    std::shared_ptr<TrackSources> sources = std::make_shared<TrackSources>();
};
