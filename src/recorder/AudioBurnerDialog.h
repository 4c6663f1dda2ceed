#pragma once

#include <atomic>

#include <juce_gui_basics/juce_gui_basics.h>

#include "base/Prompter.h"
#include "disckit/IAudioCDCallback.h"
#include "disckit/IDataDiscCallback14.h"
#include "disckit/IDeviceCallback13.h"
#include "model/Dither.h"

class CDItem;

namespace disckit
{
class IAudioCD;
class ICDSession;
class ICDText;
class IDataDisc;
class IDevice;
class IEngine;
}

// The "Burn CD" dialog: lists the recorders, shows the medium in the chosen
// one every 5 seconds while idle, and writes the finished project as a test
// CD on its worker thread "Export in progress": the rows rendered into one
// temporary WAV file, one audio session Session-At-Once with its layout,
// ISRCs, MCN and CD-TEXT, and, for an Enhanced CD, the data session's ISO
// image Track-At-Once as a second session. The recording layer calls back on
// the worker thread. Every box goes through Prompter; boxes of the worker are
// shown modally on the message thread while the worker waits.
//
// Temporary files ("_temp*") live only in the folder given to the
// constructor: the program's private cache folder.
class AudioBurnerDialog : public juce::Component,
                          public juce::ComboBox::Listener,
                          public juce::Button::Listener,
                          public juce::Timer,
                          public juce::Thread,
                          public disckit::IDeviceCallback13,
                          public disckit::IAudioCDCallback,
                          public disckit::IDataDiscCallback14,
                          public juce::ChangeBroadcaster,
                          public juce::ChangeListener
{
public:
    // Must run on the message thread. tempFolder: where the temporary WAV
    // and ISO files go.
    AudioBurnerDialog(CDItem* project, const juce::File& tempFolder);
    ~AudioBurnerDialog() override;

    // juce::Component
    void paint(juce::Graphics&) override;
    void resized() override;

    void comboBoxChanged(juce::ComboBox*) override;
    void buttonClicked(juce::Button*) override;
    void timerCallback() override;
    void run() override;
    void changeListenerCallback(juce::ChangeBroadcaster*) override;

    // Recorder choice and medium display.
    void selectDevice(int index);
    void UpdateDeviceInformation();
    void setText(juce::String text, bool = false);  // any thread

    // The burn job (worker thread) and its parts.
    bool doBurn();
    bool cleanTempFiles();
    disckit::ICDSession* CreateAudioSession();  // a new layout with one reference
    void SetCDText(disckit::ICDText* text);
    void checkAudioSuccess(disckit::IAudioCD* job, disckit::IDevice* recorder);
    void checkDataSuccess(disckit::IDataDisc* job, disckit::IDevice* recorder);
    void doErase();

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

    // Texts of the displays, also used by the tests.
    static juce::String TranslateAudioCDStatus(int status);
    static juce::String TranslateDataDiscStatus(int status);
    static juce::String mediumText(int mediumReady, bool isCD, int isBlank, juce::uint32 freeBlocks);
    static juce::String timeText(double milliseconds);              // "%02d:%02d:%02d"
    static juce::String remainingText(double progress, double elapsedMilliseconds);
    static juce::String speedText(int kilobytesPerSecond, bool isDVD);  // "%.1f x"
    // The text of a failed write's box; empty when the job reports no error.
    static juce::String audioErrorText(disckit::IAudioCD* job, disckit::IDevice* recorder);
    static juce::String dataErrorText(disckit::IDataDisc* job, disckit::IDevice* recorder);

    // The names of the temporary files.
    juce::File tempWavFile() const;
    juce::File tempIsoFile(int track) const;

    // ---- members, in the order of their roles
    CDItem* project = nullptr;
    std::unique_ptr<juce::TextEditor> statusEditor;
    double progress = 0.0;
    double bufferFill = 0.0;
    juce::Time startTime;
    bool burnSucceeded = false;
    std::unique_ptr<juce::ProgressBar> progressBar, bufferBar;
    bool writeCDText = false;
    bool quickErase = true;
    std::unique_ptr<juce::ComboBox> deviceList;
    std::unique_ptr<juce::Label> deviceLabel, statusLabel, progressLabel, speedLabel, bufferLabel, elapsedLabel,
        remainingLabel;
    std::unique_ptr<juce::TextEditor> speedDisplay, elapsedDisplay, remainingDisplay;
    std::unique_ptr<juce::TextButton> startButton, exitButton, ejectButton, closeButton;
    std::atomic<bool> idle { true };
    int action = 1;  // the worker's job: 1 burn, 0 erase
    int writeSpeed = 0;
    juce::String dataImagePath;
    int ditherType = 1, noiseShaping = 0, wordLength = 1;
    Dither dither;
    juce::File tempFolder;

    disckit::IEngine* engine = nullptr;
    disckit::IDevice* device = nullptr;
    disckit::IAudioCD* audioCD = nullptr;
    disckit::IDataDisc* dataDisc = nullptr;

    // Set when the dialog asked its window to close (also without a window).
    bool closeRequested = false;

private:
    void closeWindow();
    void setControlsEnabled(bool enabled, bool withExit);
    void showBox(Prompter::Icon icon, const juce::String& title, const juce::String& message);
    void error(const juce::String& message) { showBox(Prompter::Icon::warning, "Error!", message); }
    void releaseAudioCD();
    void releaseDataDisc();
    bool prepareAudioCD();
    void attachCDText();
    bool writeDataSession();
    bool prepareDataImage();
    void showProgress(double position, double all);
    void startRefreshTimer();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AudioBurnerDialog)
};
