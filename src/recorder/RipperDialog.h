#pragma once

#include <atomic>

#include <juce_gui_basics/juce_gui_basics.h>

#include "disckit/IDeviceCallback.h"
#include "model/CDItem.h"

namespace disckit
{
class IDevice;
class IEngine;
}

// The "Copy CD" dialog: lists the drives that read, shows the medium in the
// chosen one every 5 seconds, and copies an audio CD into the project on its
// worker thread "Import in progress": one WAV file with the audio session in
// the given folder, one row per pause, track start and index point, the
// ISRCs, the MCN and the CD-TEXT titles and performers. It closes itself
// after every run; ripSucceeded tells the outcome.
class RipperDialog : public juce::Component,
                     public juce::ComboBox::Listener,
                     public juce::Button::Listener,
                     public juce::Timer,
                     public juce::Thread,
                     public disckit::IDeviceCallback,
                     public juce::ChangeBroadcaster,
                     public juce::ChangeListener
{
public:
    RipperDialog(CDItem* project, juce::String folder);
    ~RipperDialog() override;

    void paint(juce::Graphics&) override;
    void resized() override;
    void comboBoxChanged(juce::ComboBox*) override;
    void buttonClicked(juce::Button*) override;
    void timerCallback() override;
    void run() override;
    void changeListenerCallback(juce::ChangeBroadcaster*) override;

    // disckit::IDeviceCallback: progress of the layout scan.
    void OnRead(int first, int last, int current, unsigned blocks) override;
    bool OnContinueReading() override;

    void selectDevice(int index);
    void UpdateDeviceInformation();
    void setText(juce::String text, bool);

    // The copy job; runs on the worker thread (or on the caller's, in tests).
    void doRip();
    // The error box of a failed copy, when the reader reports an error.
    void checkSuccess(disckit::IDevice* reader);
    // Printable ISO 8859-1 stays; every other character becomes one "?".
    juce::String replaceInvalidChars(juce::String text);

    CDItem* project = nullptr;
    juce::String folder;
    juce::String fileName { "audio.wav" };
    juce::TextEditor statusEditor;
    double progress = 0.0;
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
    disckit::IEngine* engine = nullptr;
    disckit::IDevice* device = nullptr;

private:
    void updateTimeDisplays();
    juce::String shownElapsed, shownRemaining;  // what the time displays show
    void failureEnd();
    void showBox(bool error, const juce::String& title, const juce::String& message);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RipperDialog)
};
