/*
 * Turns a writer's phases, positions and go-on questions into calls on the job's callback; each
 * constructor sets only one of the two callback pointers, so only one branch of each method does
 * anything.
 */
#include "JobMonitor.h"

#include "IAudioCDCallback.h"
#include "IDataDiscCallback14.h"

namespace disckit
{
void JobMonitor::phase(Phase p)
{
    // Each phase is told once, in the order the drive goes through them.
    if (reported && p == last)
        return;
    reported = true;
    last = p;
    if (audioCallback != nullptr)
    {
        switch (p)
        {
            case preparing: break;
            case leadIn: audioCallback->OnStatus(AudioCDStatusInitializingDevice); break;
            // Writing is told at most once, even when the phase leaves writing and comes back,
            // because writingReported is never cleared.
            case writing:
                if (! writingReported)
                    audioCallback->OnStatus(AudioCDStatusWriting);
                writingReported = true;
                break;
            case leadOut: audioCallback->OnStatus(AudioCDStatusWritingLeadOut); break;
        }
    }
    if (dataCallback != nullptr)
    {
        switch (p)
        {
            case preparing: break;
            case leadIn: dataCallback->OnStatus(DataDiscStatusInitializingDevice); break;
            case writing:
                if (! writingReported)
                    dataCallback->OnStatus(DataDiscStatusWriting);
                writingReported = true;
                break;
            case leadOut: dataCallback->OnStatus(DataDiscStatusWritingLeadOut); break;
        }
    }
}

void JobMonitor::progress(uint64_t done, uint64_t all)
{
    // The audio callback gets the values cut to unsigned, so values past that range wrap; the data
    // callback gets them whole.
    if (audioCallback != nullptr)
        audioCallback->OnProgress((unsigned) done, (unsigned) all);
    if (dataCallback != nullptr)
        dataCallback->OnProgress(done, all);
}

bool JobMonitor::keepGoing()
{
    // The callback's answer decides; with no callback the write goes on.
    if (audioCallback != nullptr)
        return audioCallback->OnContinueBurn();
    if (dataCallback != nullptr)
        return dataCallback->OnContinueBurn();
    return true;
}
} // namespace disckit
