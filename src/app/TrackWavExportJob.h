#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include <juce_events/juce_events.h>

class CDItem;
class TrackWavExport;

// "Export Tracks as WAV..." as a job apart from any window: the rows are
// copied when the job is made (on the message thread); the worker runs
// TrackWavExport on its own thread, keeps the bar in an atomic and posts the
// status lines and the result to the message thread. It never waits for the
// message thread, so a stop or the job's destruction (which stops the worker
// and waits for it to remove its unfinished file) never deadlocks.
class TrackWavExportJob
{
public:
    TrackWavExportJob(const CDItem& project, const juce::File& folder);
    ~TrackWavExportJob();

    void start();
    void requestStop() { shared->stop = true; }

    double getProgress() const { return shared->progress.load(); }

    // On the message thread.
    const juce::String& getStatus() const { return status; }
    bool isFinished() const { return finished; }
    enum class Result { done, stopped, failed };
    Result getResult() const { return result; }
    const juce::String& getErrorText() const { return errorText; }
    const juce::StringArray& getWritten() const { return written; }
    int getTrackCount() const;

    std::function<void()> onFinished;

private:
    struct Shared
    {
        std::atomic<double> progress { 0.0 };
        std::atomic<bool> stop { false };
        TrackWavExportJob* owner = nullptr;  // message thread only
    };

    void run();
    void arrived(Result r, const juce::String& error, const juce::StringArray& files);

    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    std::unique_ptr<TrackWavExport> exporter;
    std::thread worker;

    juce::String status;
    bool finished = false;
    Result result = Result::failed;
    juce::String errorText;
    juce::StringArray written;

    JUCE_DECLARE_NON_COPYABLE(TrackWavExportJob)
};
