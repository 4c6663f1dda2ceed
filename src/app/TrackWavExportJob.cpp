#include "TrackWavExportJob.h"

#include "TrackWavExport.h"

TrackWavExportJob::TrackWavExportJob(const CDItem& project, const juce::File& folder)
    : exporter(std::make_unique<TrackWavExport>(project, folder))
{
    shared->owner = this;
}

TrackWavExportJob::~TrackWavExportJob()
{
    shared->owner = nullptr;
    shared->stop = true;
    if (worker.joinable())
        worker.join();
}

int TrackWavExportJob::getTrackCount() const
{
    return (int) exporter->getTracks().size();
}

void TrackWavExportJob::start()
{
    if (worker.joinable() || finished)
        return;
    status = "Preparing to write...";
    worker = std::thread([this] { run(); });
}

void TrackWavExportJob::run()
{
    const auto state = shared;
    juce::String posted;
    exporter->onProgress = [state, &posted](double value, const juce::String& text) {
        state->progress = value;
        if (text.isEmpty() || text == posted)
            return;
        posted = text;
        juce::MessageManager::callAsync([state, text] {
            if (state->owner != nullptr)
                state->owner->status = text;
        });
    };
    exporter->shouldStop = [state] { return state->stop.load(); };
    const auto outcome = exporter->run();
    const Result r = outcome == TrackWavExport::Result::done      ? Result::done
                   : outcome == TrackWavExport::Result::stopped ? Result::stopped
                                                                 : Result::failed;
    const juce::String error = exporter->errorText;
    const juce::StringArray files = exporter->written;
    juce::MessageManager::callAsync([state, r, error, files] {
        if (state->owner != nullptr)
            state->owner->arrived(r, error, files);
    });
}

void TrackWavExportJob::arrived(Result r, const juce::String& error, const juce::StringArray& files)
{
    if (worker.joinable())
        worker.join();
    result = r;
    errorText = error;
    written = files;
    finished = true;
    if (onFinished)
        onFinished();
}
