#include "DDPOpenJob.h"

#include "model/CDItem.h"

DDPOpenJob::DDPOpenJob(const juce::File& f) : folder(f), project(std::make_unique<CDItem>())
{
    shared->owner = this;
}

DDPOpenJob::~DDPOpenJob()
{
    shared->owner = nullptr;
    shared->progress.stopRequested = true;
    if (worker.joinable())
        worker.join();
}

double DDPOpenJob::getProgress() const
{
    if (shared->progress.bytesTotal.load() <= 0)
        return -1.0;
    return shared->progress.fraction();
}

void DDPOpenJob::start()
{
    if (worker.joinable() || finished)
        return;
    worker = std::thread([this] { run(); });
}

void DDPOpenJob::run()
{
    const auto state = shared;
    outcome = DDPSetLoader::load(folder, *project, &state->progress);
    juce::MessageManager::callAsync([state] {
        if (state->owner != nullptr)
            state->owner->arrived();
    });
}

void DDPOpenJob::arrived()
{
    if (worker.joinable())
        worker.join();
    finished = true;
    if (onFinished)
        onFinished();
}
