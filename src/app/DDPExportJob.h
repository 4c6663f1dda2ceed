#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include <juce_cryptography/juce_cryptography.h>
#include <juce_events/juce_events.h>

#include "model/TrackSource.h"

class CDItem;

// Writing the project as a DDP image set, as a job apart from any window.
// The project and the cipher are copied when the job is made (on the message
// thread), so the worker never reads the open project; the worker runs the
// model's DDPWriter on its own thread and reports the bar through an atomic
// and each new status line and the result through messages posted to the
// message thread. Nothing here waits for the message thread, so a stop
// request or the job's destruction (which asks the worker to stop and waits
// for it to clear away what it wrote) never deadlocks.
class DDPExportJob
{
public:
    DDPExportJob(const CDItem& project, const juce::File& folder, bool writeCDText, const juce::BlowFish& cipher);
    ~DDPExportJob();

    // Starts the worker; the status is "Preparing to write..." under a busy bar.
    void start();
    // Asks the worker to stop: the write ends with "Process interrupted."
    // and leaves none of the set's files behind.
    void requestStop();

    // The bar: 0..1, or -1 for a busy bar. Any thread.
    double getProgress() const { return shared->progress.load(); }

    // On the message thread: the last status line that arrived, and the
    // result once it has arrived.
    const juce::String& getStatus() const { return status; }
    bool isFinished() const { return finished; }
    bool succeeded() const { return ok; }
    const juce::String& getErrorText() const { return errorText; }
    // Each track's source and what its conversion lost (DDPWriter::sources),
    // once the result has arrived.
    const TrackSources& getSources() const { return sources; }

    // Called on the message thread for each new status line and once the
    // result has arrived.
    std::function<void(const juce::String&)> onStatus;
    std::function<void()> onFinished;

private:
    struct Shared
    {
        std::atomic<double> progress { -1.0 };
        std::atomic<bool> stop { false };
        DDPExportJob* owner = nullptr;  // message thread only; null once the job is gone
    };

    void run();
    void statusArrived(const juce::String& text);
    void resultArrived(bool succeeded, const juce::String& error, TrackSources trackSources);

    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    std::unique_ptr<CDItem> project;
    juce::File folder;
    bool writeCDText;
    juce::BlowFish cipher;
    std::thread worker;

    juce::String status;
    bool finished = false;
    bool ok = false;
    juce::String errorText;
    TrackSources sources;

    JUCE_DECLARE_NON_COPYABLE(DDPExportJob)
};
