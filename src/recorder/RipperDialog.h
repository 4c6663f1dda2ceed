#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "CopyJob.h"
#include "DiscDialogContent.h"
#include "KitRef.h"
#include "disckit/IDevice.h"
#include "disckit/IEngine.h"
#include "model/CDItem.h"

// The "Copy CD" dialog: lists the drives that read, shows the medium in the
// chosen one every 5 seconds, and runs one copy of an audio CD (CopyJob) on
// Start. It shows the job's phase, progress and times while it runs, the
// job's boxes when it has ended, and then closes itself; ripSucceeded tells
// the outcome, and handOver gives the copy to the project.
//
// The open project is not touched before the hand-over: leaving the dialog
// without a copy leaves it as it was.
class RipperDialog : public juce::Component,
                     public juce::ComboBox::Listener,
                     public juce::Button::Listener,
                     public juce::Timer,
                     public DiscDialogContent
{
public:
    // project: the project a copy is handed to; folder: where its audio goes.
    RipperDialog(CDItem* project, juce::String folder);
    // Stops a running copy (without waiting for the message thread) and
    // gives back the reader and the engine.
    ~RipperDialog() override;

    void paint(juce::Graphics&) override;
    void resized() override;
    void comboBoxChanged(juce::ComboBox*) override;
    void buttonClicked(juce::Button*) override;
    void timerCallback() override;

    // DiscDialogContent
    bool isIdle() const override { return idle; }
    juce::Component* firstField() override { return &deviceList; }
    // As Exit: an idle dialog closes, a running copy is asked to stop (and a
    // copy is never handed over once the quit has begun).
    bool leaveForQuit() override;

    void selectDevice(int index);
    void UpdateDeviceInformation();
    void setText(juce::String text, bool);

    // Runs the copy on the calling thread (tests, benchmarks) and ends it
    // as a copy on the worker ends: its boxes, then the window closes.
    void doRip();
    // Printable ISO 8859-1 stays; every other character becomes one "?".
    juce::String replaceInvalidChars(juce::String text);

    // After the run, on the message thread: whether there is a copy to hand
    // over (a successful one, or a stopped one that kept rows), and the
    // hand-over itself: the copied audio replaces "audio.wav", then
    // emptyProject runs and the copy's rows and disc fields go into the
    // project. False, with an error box and the project and its audio
    // untouched, when the audio cannot be put in place.
    bool hasCopy() const;
    bool handOver(const std::function<void()>& emptyProject);

    // The running or ended copy; null before Start.
    CopyJob* getJob() const { return job.get(); }

    CDItem* project = nullptr;
    juce::String folder;
    juce::String fileName { CopyJob::fileName };
    juce::TextEditor statusEditor;
    double progress = 0.0;  // shown by the progress bar; follows the job's
    juce::Time startTime;
    bool ripSucceeded = false;
    juce::ProgressBar progressBar { progress };
    juce::ComboBox deviceList;
    juce::Label deviceLabel, statusLabel, progressLabel, elapsedLabel, remainingLabel;
    juce::TextEditor elapsedDisplay, remainingDisplay;
    juce::TextButton startButton, exitButton, ejectButton, closeButton;
    std::atomic<bool> idle { true };
    int readSpeed = 0;
    juce::CriticalSection lock;
    bool replacedChars = false;
    KitRef<disckit::IEngine> engine;
    KitRef<disckit::IDevice> device;

private:
    void exit();
    void startCopy();
    void jobChanged();
    void showJob();
    void jobEnded();
    void closeWindow();
    void setRunningControls();

    std::unique_ptr<CopyJob> job;
    bool ended = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RipperDialog)
};
