#pragma once

#include "DriveBackend.h"

namespace disckit
{
class IAudioCDCallback;
class IDataDiscCallback14;

// Passes a write's progress to the job's callback, on the writing thread:
// statuses, positions and the question whether to go on.
class JobMonitor : public WriteMonitor
{
public:
    explicit JobMonitor(IAudioCDCallback* audio) : audioCallback(audio) {}
    explicit JobMonitor(IDataDiscCallback14* data) : dataCallback(data) {}

    void phase(Phase p) override;
    void progress(uint64_t done, uint64_t all) override;
    bool keepGoing() override;

private:
    IAudioCDCallback* audioCallback = nullptr;
    IDataDiscCallback14* dataCallback = nullptr;
    bool writingReported = false;
    bool reported = false;
    Phase last = preparing;
};
} // namespace disckit
