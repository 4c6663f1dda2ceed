#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include <juce_core/juce_core.h>

#include "BurnPlan.h"
#include "KitRef.h"
#include "base/Prompter.h"
#include "base/WorkerJob.h"
#include "disckit/IAudioCDCallback.h"
#include "disckit/IDataDiscCallback14.h"
#include "disckit/IDeviceCallback13.h"
#include "model/Dither.h"

namespace disckit
{
class IAudioCD;
class IDataDisc;
class IDevice;
}

// The burn of a test CD apart from its window, on its own worker thread
// "Export in progress": the plan's rows rendered into one temporary WAV
// file, one audio session Session-At-Once with its layout, ISRCs, MCN and
// CD-TEXT, and, for an Enhanced CD, the data session's ISO image
// Track-At-Once as a second session. The recording layer calls back on the
// worker.
//
// The worker never touches a component or the open project: it reads the
// plan copied at the start, keeps its numbers in atomics, and tells its
// listener through messages posted to the message thread (status texts, a
// coalesced "the numbers moved", and the result with at most one box at the
// end). Nothing ever waits for the message thread, so stopping or destroying
// a running job cannot deadlock (the job's frame, WorkerJob).
//
// The rendered WAV and the prepared jobs of the recording layer are kept
// between runs while they succeed: a second run after a failed write does
// not render again. Temporary files ("_temp*") live only in the given folder.
class BurnJob : private WorkerJob,
                private disckit::IDeviceCallback13,
                private disckit::IAudioCDCallback,
                private disckit::IDataDiscCallback14
{
public:
    enum class Outcome { written, stopped, failed, erased, eraseFailed };

    struct Box
    {
        Prompter::Icon icon = Prompter::Icon::warning;
        juce::String title, message;
    };

    struct Result
    {
        Outcome outcome = Outcome::failed;
        // The write had begun on the medium when it failed or was stopped:
        // the disc in the recorder is spoilt.
        bool discSpoilt = false;
        std::optional<Box> box;
    };

    // Told on the message thread only.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void burnStatusChanged(const juce::String& status) = 0;
        // Progress, buffer, speed or time moved: read them from the job.
        virtual void burnProgressChanged() = 0;
        // The worker has ended; the job may start again.
        virtual void burnFinished(const Result& result) = 0;
    };

    BurnJob(const juce::File& tempFolder, Listener& listener);
    // Stops a running worker and waits for it (it never waits for anyone),
    // then deletes the temporary files.
    ~BurnJob() override;

    // Message thread. The recorder stays open and untouched by the caller
    // until burnFinished. False when a job is still running.
    bool startBurn(BurnPlan plan, disckit::IDevice* recorder, int writeSpeedKB);
    bool startErase(disckit::IDevice* recorder, bool quick);
    // Asks the worker to stop; the recording layer then abandons its write.
    void stop();

    // From a start until its burnFinished has been told.
    using WorkerJob::isRunning;
    // The recorder's medium is being written: stopping now spoils the disc.
    bool isWritingDisc() const { return writingDisc.load(); }

    // The numbers of the displays (any thread).
    double getProgress() const override { return progress.load(); }  // 0..1, or -1 for busy
    double getBufferFill() const { return bufferFill.load(); }
    int getWriteSpeedKB() const { return writeSpeedKB.load(); }
    bool isDVD() const { return mediumIsDVD.load(); }
    double getElapsedMilliseconds() const;

    // What is kept between runs (read while no job runs).
    bool hasAudioJob() const { return (bool) audioCD; }
    bool hasDataJob() const { return (bool) dataDisc; }
    juce::File tempWavFile() const;
    juce::File tempIsoFile(int track) const;
    // Deletes the temporary files of the burn; false when one stays.
    bool cleanTempFiles();

    // The status texts of the recording layer.
    static juce::String translateAudioCDStatus(int status);
    static juce::String translateDataDiscStatus(int status);

private:
    // Starts the worker on the job set up by startBurn or startErase.
    bool begin();
    enum class Action { burn, erase };

    Work makeWork() override;
    void resultArrived() override;
    WorkerJob::Result burnOrErase();
    bool doBurn();
    bool prepareAudioCD();
    void attachCDText();
    bool writeDataSession();
    bool prepareDataImage();
    bool doErase();  // true when the medium was erased

    void report(Prompter::Icon icon, const juce::String& title, const juce::String& message);
    void error(const juce::String& message) { report(Prompter::Icon::warning, "Error!", message); }
    void setStatus(const juce::String& text);
    void setProgress(double value);
    void showProgress(double position, double all);

    // disckit::IDeviceCallback13
    void OnFormatProgress(double) override {}
    void OnEraseProgress(double percent) override;
    // disckit::IAudioCDCallback
    void OnProgress(unsigned position, unsigned all) override;
    void OnStatus(disckit::EAudioCDStatus status) override;
    void OnTrackStatus(int, int) override {}
    bool OnContinueBurn() override;
    // disckit::IDataDiscCallback14
    void OnProgress(uint64_t position, uint64_t all) override;
    void OnStatus(disckit::EDataDiscStatus status) override;
    void OnFileStatus(int, const char16_t*, int) override {}

    const juce::File tempFolder;
    Listener& listener;

    // Set on the message thread before the worker starts; the worker's own
    // while it runs.
    Action action = Action::burn;
    BurnPlan plan;
    disckit::IDevice* device = nullptr;
    int writeSpeed = 0;
    bool quickErase = true;
    std::optional<Box> box;
    Result last;  // the worker's until it has ended

    // Kept between runs.
    KitRef<disckit::IAudioCD> audioCD;
    KitRef<disckit::IDataDisc> dataDisc;
    juce::String dataImagePath;
    int ditherType = 1, noiseShaping = 0, wordLength = 1;
    Dither dither;

    std::atomic<bool> writingDisc { false };
    std::atomic<bool> displayPosted { false };
    std::atomic<double> progress { 0.0 };
    std::atomic<double> bufferFill { 0.0 };
    std::atomic<int> writeSpeedKB { 0 };
    std::atomic<bool> mediumIsDVD { false };
    std::atomic<juce::int64> startMs { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BurnJob)
};
