#pragma once

#include <memory>

#include <juce_cryptography/juce_cryptography.h>

#include "base/WorkerJob.h"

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

private:
    Work makeWork() override;

    std::shared_ptr<CDItem> project;
    juce::File folder;
    bool writeCDText;
    juce::BlowFish cipher;
};
