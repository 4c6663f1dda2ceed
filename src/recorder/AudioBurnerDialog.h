#pragma once

#include <atomic>
#include <optional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "BurnJob.h"
#include "DiscDialogContent.h"
#include "KitRef.h"

class CDItem;

namespace disckit
{
class ICDSession;
class ICDText;
class IDevice;
class IEngine;
}

// The "Burn CD" dialog: lists the recorders, shows the medium in the chosen
// one every 5 seconds while idle, and runs the burn of the finished project
// as a BurnJob, whose progress, status and result it shows. Every box goes
// through Prompter, always from the message thread.
//
// Exit while a job writes onto the disc asks first, since a stopped write
// spoils the disc; when a job ends, the status line says how it ended, and
// the next refresh names a disc the job spoilt as such.
//
// Temporary files ("_temp*") live only in the folder given to the
// constructor: the program's private cache folder.
class AudioBurnerDialog : public juce::Component,
                          private juce::ComboBox::Listener,
                          private juce::Button::Listener,
                          private juce::Timer,
                          private BurnJob::Listener,
                          public DiscDialogContent
{
public:
    // Must run on the message thread. tempFolder: where the temporary WAV
    // and ISO files go.
    AudioBurnerDialog(CDItem* project, const juce::File& tempFolder);
    // Stops a running job first (without waiting for the message thread).
    ~AudioBurnerDialog() override;

    // juce::Component
    void paint(juce::Graphics&) override;
    void resized() override;

    // The controls' actions, as a click or a choice calls them.
    void comboBoxChanged(juce::ComboBox*) override;
    void buttonClicked(juce::Button*) override;

    // Recorder choice and medium display (message thread).
    void selectDevice(int index);
    void UpdateDeviceInformation();
    void setText(const juce::String& text);

    // Starts the erase of a rewritable medium (no control of the dialog does).
    void startErase();

    // No job runs: the window may close.
    bool isIdle() const override { return idle.load(); }
    juce::Component* firstField() override { return deviceList.get(); }
    // As Exit: an idle dialog closes; a job that writes onto the disc stops
    // only after "Stop" to the stop question ("Continue" keeps it writing and
    // answers false), any other job stops at once.
    bool leaveForQuit() override;
    // The test CD was written (read by the caller after the modal loop).
    bool burnSucceeded = false;
    // Set when the dialog asked its window to close (also without a window).
    bool closeRequested = false;

    // The audio session and CD-TEXT the project would be written with.
    KitRef<disckit::ICDSession> CreateAudioSession() const;
    void SetCDText(disckit::ICDText& text) const;

    const BurnJob& getJob() const { return *job; }
    disckit::IDevice* getDevice() const { return device.get(); }
    int getWriteSpeed() const { return writeSpeed; }
    bool writesCDText() const { return writeCDText; }
    bool refreshTimerRunning() const { return isTimerRunning(); }
    int refreshInterval() const { return getTimerInterval(); }

    // Texts of the displays.
    static juce::String TranslateAudioCDStatus(int status) { return BurnJob::translateAudioCDStatus(status); }
    static juce::String TranslateDataDiscStatus(int status) { return BurnJob::translateDataDiscStatus(status); }
    // spoilt: a job of this dialog spoilt the disc now in the recorder.
    static juce::String mediumText(int mediumReady, bool isCD, int isBlank, juce::uint32 freeBlocks,
                                   bool spoilt = false);
    static juce::String timeText(double milliseconds);  // "%02d:%02d:%02d"
    static juce::String remainingText(double progress, double elapsedMilliseconds);
    static juce::String speedText(int kilobytesPerSecond, bool isDVD);  // "%.1f x"
    static juce::String outcomeText(BurnJob::Outcome outcome);

    static constexpr const char* stopQuestion = "Stop writing? The disc in the recorder will be unusable.";

    // ---- the controls (owned children)
    std::unique_ptr<juce::TextEditor> statusEditor;
    std::unique_ptr<juce::ProgressBar> progressBar, bufferBar;
    std::unique_ptr<juce::ComboBox> deviceList;
    std::unique_ptr<juce::Label> deviceLabel, statusLabel, progressLabel, speedLabel, bufferLabel, elapsedLabel,
        remainingLabel;
    std::unique_ptr<juce::TextEditor> speedDisplay, elapsedDisplay, remainingDisplay;
    std::unique_ptr<juce::TextButton> startButton, exitButton, ejectButton, closeButton;

    // The window asks this (message thread); true while no job runs.
    std::atomic<bool> idle { true };

    // The values the two bars show, moved on the message thread.
    double progress = 0.0;
    double bufferFill = 0.0;

private:
    void timerCallback() override;
    void burnStatusChanged(const juce::String& status) override;
    void burnProgressChanged() override;
    void burnFinished(const BurnJob::Result& result) override;

    void start();
    void exit();
    bool leave();  // Exit's way out; false when the job goes on
    void moveTray(bool open);
    void finish(const BurnJob::Result& result);
    void closeWindow();
    void setControlsEnabled(bool enabled, bool withExit);
    void showRunning(bool running);
    void startRefreshTimer();

    CDItem* project = nullptr;
    bool writeCDText = false;
    bool quickErase = true;
    int writeSpeed = 0;
    // A job of this dialog spoilt the medium in the recorder; forgotten when
    // the medium goes, turns blank, or another recorder is chosen.
    bool discSpoilt = false;
    // The stop question is open; a job's end waits for its answer.
    bool asking = false;
    std::optional<BurnJob::Result> pendingResult;

    KitRef<disckit::IEngine> engine;
    KitRef<disckit::IDevice> device;
    std::unique_ptr<BurnJob> job;  // goes first, while the recorder is still open

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AudioBurnerDialog)
};
