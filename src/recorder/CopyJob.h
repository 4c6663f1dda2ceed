#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "KitRef.h"
#include "base/Prompter.h"
#include "base/WorkerJob.h"
#include "disckit/IDevice.h"
#include "disckit/IDeviceCallback.h"

class CDItem;

// Copies the audio session of the CD in a reader into a project of its own:
// one WAV file with the session's audio, one row per pause, track start and
// index point, the ISRCs, the MCN and the CD-TEXT titles and performers.
//
// The job runs on its worker thread "Import in progress" (or, for tests and
// benchmarks, on the caller's). The worker touches no component and no
// project but its own: it reports its phase and progress through atomics,
// tells the message thread through a posted message when the phase changes
// or the job ends, and leaves its boxes for the message thread to show after
// the end. Nothing ever waits for the message thread, so stopping or
// destroying a running job cannot deadlock (the job's frame, WorkerJob).
//
// The audio goes into a file of its own beside "audio.wav"; the open
// project and the audio it plays stay untouched until the message thread
// hands the copy over.
class CopyJob : private WorkerJob, private disckit::IDeviceCallback
{
public:
    enum class Phase { waiting, readingTOC, readingAudio, readingCDText, ended };
    enum class Outcome
    {
        none,       // not ended yet
        succeeded,  // everything copied
        stopped,    // asked to stop: the rows of the audio written so far are kept
        refused,    // the disc cannot be copied (no session, too many, not audio)
        failed      // a read or write went wrong: nothing is kept
    };
    struct Box
    {
        Prompter::Icon icon;
        juce::String title, message;
    };

    // On the message thread. The job takes its own reference to the reader;
    // readSpeedKB 0 reads at the reader's highest speed.
    CopyJob(disckit::IDevice* reader, const juce::File& folder, int readSpeedKB);
    // Stops a running job and waits for its worker, which never waits for
    // anything but the reader. Deletes the copied audio unless it was handed over.
    ~CopyJob() override;

    // Called on the message thread when the phase changes and once when the
    // job has ended.
    std::function<void()> onChange;

    void start();    // on the worker thread
    void runHere();  // on the calling thread; onChange is not called
    void stop();     // asks the job to stop; returns at once

    // Any thread.
    Phase getPhase() const { return phase.load(); }
    bool hasEnded() const { return getPhase() == Phase::ended; }
    bool readsAudioSession() const { return sessions.load() == 2; }  // an Enhanced CD
    double getProgress() const override { return progress.load(); }  // 0..1 within the phase
    juce::int64 getPhaseStartMs() const { return phaseStartMs.load(); }

    // After the end, on the message thread.
    Outcome getOutcome() const;
    const std::vector<Box>& getBoxes() const;
    // A copy to hand over: a successful one, or a stopped one that kept rows.
    bool hasCopy() const;
    // Puts the copied audio in place as "audio.wav" (replacing the file
    // there), then calls emptyProject and moves the rows and disc fields into
    // `project`. False, with the project and the old file untouched, when the
    // audio cannot be put in place; `problem` then tells why.
    bool handOver(CDItem& project, const std::function<void()>& emptyProject, juce::String& problem);

    // The names of the copy's files in the folder.
    static constexpr const char* fileName = "audio.wav";
    juce::File audioFile() const;  // where the rows' audio lives after the hand-over
    juce::File copyFile() const;   // where the audio is written until then

    // Printable ISO 8859-1 stays; every other character becomes one "?",
    // and `replaced` is set.
    static juce::String replaceInvalidChars(const juce::String& text, bool& replaced);

private:
    Work makeWork() override;
    void resultArrived() override;
    void changed();
    void OnRead(int first, int last, int current, unsigned blocks) override;
    bool OnContinueReading() override;

    void copy();
    void setPhase(Phase p);
    void box(Prompter::Icon icon, const juce::String& title, const juce::String& message);
    void error(const juce::String& message) { box(Prompter::Icon::warning, "Error!", message); }
    void checkSuccess();
    void end(Outcome outcome, int framesWritten);

    KitRef<disckit::IDevice> reader;
    const juce::File folder;
    const int readSpeed;
    std::unique_ptr<CDItem> copied;  // made and deleted on the message thread
    std::vector<Box> boxes;          // the worker's until the end
    bool replacedChars = false;
    bool handedOver = false;

    std::atomic<Phase> phase { Phase::waiting };
    std::atomic<int> sessions { 0 };
    std::atomic<double> progress { 0.0 };
    std::atomic<juce::int64> phaseStartMs { 0 };
    std::atomic<Outcome> outcome { Outcome::none };
    bool notify = false;  // onChange is called (worker thread runs)

    JUCE_DECLARE_NON_COPYABLE(CopyJob)
};
