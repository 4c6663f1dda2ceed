/*
 * Wraps DDPSetLoader in a WorkerJob: the work lambda and the stop forwarder each hold the same
 * shared Load, so the loader's progress, project and outcome stay alive as long as either needs
 * them.
 */
#include "DDPOpenJob.h"

#include "model/CDItem.h"

DDPOpenJob::DDPOpenJob(const juce::File& f)
    : WorkerJob("DDP open", "Verifying " + f.getFileName() + "...", -1.0), folder(f), load(std::make_shared<Load>())
{
    load->project = std::make_unique<CDItem>();
    // The loader polls its own flag.
    forwardStop = [load = load] { load->progress.stopRequested = true; };
}

double DDPOpenJob::getProgress() const
{
    // No bytes counted yet means the lists are not read, hence a busy bar.
    if (load->progress.bytesTotal.load() <= 0)
        return -1.0;
    return load->progress.fraction();
}

WorkerJob::Work DDPOpenJob::makeWork()
{
    return [folder = folder, load = load](Worker&) {
        load->outcome = DDPSetLoader::load(folder, *load->project, &load->progress);
        if (load->outcome.stopped)
            return Result::stopped();
        if (load->outcome.ok)
            return Result::done();
        return Result::failed(load->outcome.error);
    };
}
