/*
 * Wraps a TrackWavExport, built with its own copy of the project's rows, as a worker job whose
 * work connects the exporter's progress and stop callbacks to the worker for one run.
 */
#include "TrackWavExportJob.h"

#include "TrackWavExport.h"

TrackWavExportJob::TrackWavExportJob(const CDItem& project, const juce::File& folder)
    : WorkerJob("WAV export", "Preparing to write..."), exporter(std::make_shared<TrackWavExport>(project, folder))
{
}

int TrackWavExportJob::getTrackCount() const
{
    return (int) exporter->getTracks().size();
}

const juce::StringArray& TrackWavExportJob::getWritten() const
{
    return exporter->written;
}

WorkerJob::Work TrackWavExportJob::makeWork()
{
    // The lambda keeps its own shared pointer, so the exporter lives as long as the work; the
    // callbacks hold the worker by reference and are cleared after run so none outlives it.
    return [exporter = exporter](Worker& worker) {
        exporter->onProgress = [&worker](double value, const juce::String& text) {
            worker.setProgress(value);
            worker.setStatus(text);
        };
        exporter->shouldStop = [&worker] { return worker.shouldStop(); };
        const auto outcome = exporter->run();
        exporter->onProgress = nullptr;
        exporter->shouldStop = nullptr;
        return Result { outcome, exporter->errorText };
    };
}
