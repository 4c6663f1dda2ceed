#pragma once

#include <memory>

#include <juce_cryptography/juce_cryptography.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "model/TrackSource.h"

class CDItem;
class DDPExportJob;
class Prompter;

// The "Please wait..." window of the DDP export: a progress bar and the
// job's status line, no buttons, Escape ignored. It runs a modal loop while
// the job (DDPExportJob) writes the set on its own thread, polls the bar and
// the status ten times a second and closes once the job's result has
// arrived. Should the window be dismissed while the job runs, the job is
// asked to stop and the loop waits for it to clear away what it wrote; that
// ends as "User abort.".
class DDPExportWindow : private juce::Timer
{
public:
    // Writes the project as a DDP image set into the folder behind the
    // window; the cipher is lent, never owned. On failure the "Error" box
    // (or "Ready" with "User abort.") tells why, through the prompter, and
    // none of the set's files stay behind. After success `sources` (when
    // given) holds each track's source and what its conversion lost.
    static bool exportSet(const CDItem& project, const juce::File& folder, bool writeCDText,
                          const juce::BlowFish* cipher, Prompter& prompter, TrackSources* sources = nullptr);

private:
    explicit DDPExportWindow(DDPExportJob& job);
    ~DDPExportWindow() override;

    // Runs the modal loop until the job's result has arrived; false when the
    // window was dismissed first.
    bool run();
    void timerCallback() override;

    DDPExportJob& job;
    double progress = -1.0;
    bool dismissed = false;
    std::unique_ptr<juce::AlertWindow> window;
};
