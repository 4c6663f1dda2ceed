/*
 * Carries one DDP write from the message thread to a worker and back: the constructor copies the
 * project, start launches the worker, run drives DDPWriter and posts status lines and the result,
 * and statusArrived and resultArrived record them on the message thread. The Shared block is held
 * by every posted message, so one that lands after the job is gone finds a null owner and does
 * nothing.
 */
#include "DDPExportJob.h"

#include "base/JobHold.h"
#include "model/CDItem.h"
#include "model/DDPWriter.h"

DDPExportJob::DDPExportJob(const CDItem& source, const juce::File& f, bool cdText, const juce::BlowFish& c)
    : project(std::make_unique<CDItem>()), folder(f), writeCDText(cdText), cipher(c)
{
    project->copyFrom(source);
    shared->owner = this;
}

DDPExportJob::~DDPExportJob()
{
    // Cleared before stopping and joining, so any message still queued drops its text instead of
    // reaching a destroyed job.
    shared->owner = nullptr;
    shared->stop = true;
    if (worker.joinable())
        worker.join();
}

void DDPExportJob::start()
{
    // A second start, or one after the result has arrived, does nothing.
    if (worker.joinable() || finished)
        return;
    shared->progress = -1.0;
    statusArrived("Preparing to write...");
    worker = std::thread([this] { run(); });
}

void DDPExportJob::requestStop()
{
    shared->stop = true;
}

void DDPExportJob::run()
{
    // Only the copies made for this job are read here; `shared` outlives the
    // job for the messages still on their way.
    const auto state = shared;
    juce::String posted = status;
    bool written = false;
    juce::String error;
    TrackSources trackSources;
    {
        // The writer lives in this block, so it is destroyed before the result is posted.
        DDPWriter writer(*project, folder, writeCDText, cipher);
        writer.onProgress = [&](double value, const juce::String& text) {
            JobHold::at("export", [&] { return ! state->stop.load(); });
            state->progress = value;
            // Empty or repeated texts post nothing, so the queue gets one message per new status
            // line.
            if (text.isEmpty() || text == posted)
                return;
            posted = text;
            juce::MessageManager::callAsync([state, text] {
                if (state->owner != nullptr)
                    state->owner->statusArrived(text);
            });
        };
        writer.shouldStop = [&] { return state->stop.load(); };
        written = writer.write();
        error = writer.errorText;
        trackSources = writer.sources;
    }
    juce::MessageManager::callAsync([state, written, error, trackSources] {
        if (state->owner != nullptr)
            state->owner->resultArrived(written, error, trackSources);
    });
}

void DDPExportJob::statusArrived(const juce::String& text)
{
    status = text;
    if (onStatus)
        onStatus(text);
}

void DDPExportJob::resultArrived(bool succeeded, const juce::String& error, TrackSources trackSources)
{
    // Posting this was the worker's last act: it has ended or is ending.
    if (worker.joinable())
        worker.join();
    ok = succeeded;
    errorText = error;
    sources = std::move(trackSources);
    finished = true;
    if (onFinished)
        onFinished();
}
