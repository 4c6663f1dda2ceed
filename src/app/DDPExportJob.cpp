#include "DDPExportJob.h"

#include "base/JobHold.h"
#include "model/CDItem.h"
#include "model/DDPWriter.h"

namespace
{
std::shared_ptr<CDItem> copyOf(const CDItem& source)
{
    auto copy = std::make_shared<CDItem>();
    copy->copyFrom(source);
    return copy;
}
}

DDPExportJob::DDPExportJob(const CDItem& source, const juce::File& f, bool cdText, const juce::BlowFish& c)
    : WorkerJob("DDP export", "Preparing to write...", -1.0), project(copyOf(source)), folder(f),
      writeCDText(cdText), cipher(c)
{
}

WorkerJob::Work DDPExportJob::makeWork()
{
    return [project = project, folder = folder, cdText = writeCDText, cipher = cipher,
            sources = sources](Worker& worker) {
        DDPWriter writer(*project, folder, cdText, cipher);
        writer.onProgress = [&worker](double value, const juce::String& text) {
            JobHold::at("export", [&worker] { return ! worker.shouldStop(); });
            worker.setProgress(value);
            worker.setStatus(text);
        };
        writer.shouldStop = [&worker] { return worker.shouldStop(); };
        if (writer.write())
        {
            *sources = writer.sources;
            return Result::done();
        }
        // "Process interrupted." after a stop.
        return Result { worker.shouldStop() ? JobOutcome::stopped : JobOutcome::failed, writer.errorText };
    };
}
