/*
 * Builds the copy dialog's controls, starts the engine, lists the drives that can read, and then
 * polls the chosen drive's medium on a 5-second timer. Start creates a CopyJob on that device and
 * folder and switches the timer to 100 ms, and showJob mirrors the job's phase, progress and
 * times. When the job reports its end, jobEnded shows its boxes and hides the hosting window. The
 * lock keeps button and list actions apart from a medium poll, and the idle flag keeps device
 * actions from running while a copy does.
 */
#include "RipperDialog.h"

#include "DiscDialogWindow.h"
#include "KitErrorText.h"
#include "base/Prompter.h"
#include "disckit/IDeviceEnum.h"
#include "disckit/Library.h"

namespace
{
juce::String hms(double seconds)
{
    // Truncates to whole seconds and wraps the hours at 24: 3725.9 seconds gives "01:02:05".
    const auto whole = (juce::int64) seconds;
    return juce::String::formatted("%02d:%02d:%02d", (int) ((whole / 3600) % 24), (int) ((whole / 60) % 60),
                                   (int) (whole % 60));
}

void styleDisplay(juce::TextEditor& e, const juce::String& text)
{
    e.setReadOnly(true);
    e.setCaretVisible(false);
    e.setColour(juce::TextEditor::backgroundColourId, juce::Colours::white);
    e.setColour(juce::TextEditor::outlineColourId, juce::Colours::black.withAlpha(0.5f));
    e.setColour(juce::TextEditor::textColourId, juce::Colours::black);
    e.setText(text, false);
}

void styleLabel(juce::Label& l, const juce::String& text)
{
    l.setText(text, juce::dontSendNotification);
    l.setJustificationType(juce::Justification::centredLeft);
    l.setEditable(false, false, false);
}

// How often the displays follow a running copy.
constexpr int runningRefreshMs = 100;
}

RipperDialog::RipperDialog(CDItem* cd, juce::String f) : project(cd), folder(std::move(f))
{
    addAndMakeVisible(deviceLabel);
    styleLabel(deviceLabel, "Device");
    addAndMakeVisible(deviceList);
    deviceList.setEditableText(false);
    deviceList.setJustificationType(juce::Justification::centredLeft);
    deviceList.setTextWhenNothingSelected({});
    deviceList.setTextWhenNoChoicesAvailable("(no choices)");
    deviceList.addListener(this);

    // The buttons never take the keyboard focus, so a click leaves it where it was.
    for (auto* b : { &ejectButton, &closeButton, &startButton, &exitButton })
    {
        addAndMakeVisible(b);
        b->addListener(this);
        b->setWantsKeyboardFocus(false);
    }
    ejectButton.setButtonText("Eject");
    ejectButton.setTooltip("Eject");
    closeButton.setButtonText("Close");
    closeButton.setTooltip("Close");
    startButton.setButtonText("Start");
    startButton.setTooltip("Start reading");
    startButton.setColour(juce::TextButton::buttonColourId, juce::Colour(0xFF00863E));
    startButton.setColour(juce::TextButton::buttonOnColourId, juce::Colour(0xFF00863E));
    exitButton.setButtonText("Exit");
    exitButton.setTooltip("Exit this dialog");

    addAndMakeVisible(statusLabel);
    styleLabel(statusLabel, "Status");
    addAndMakeVisible(statusEditor);
    styleDisplay(statusEditor, {});
    addAndMakeVisible(progressLabel);
    styleLabel(progressLabel, "Progress");
    addAndMakeVisible(progressBar);
    addAndMakeVisible(elapsedLabel);
    styleLabel(elapsedLabel, "Elapsed Time");
    addAndMakeVisible(elapsedDisplay);
    styleDisplay(elapsedDisplay, "00:00:00");
    addAndMakeVisible(remainingLabel);
    styleLabel(remainingLabel, "Remaining Time");
    addAndMakeVisible(remainingDisplay);
    styleDisplay(remainingDisplay, "00:00:00");

    setSize(430, 284);

    // Every control except Exit starts disabled and stays so until a medium poll succeeds, so a
    // failed engine or an empty drive list leaves only Exit working.
    progressBar.setEnabled(false);
    deviceList.setEnabled(false);
    startButton.setEnabled(false);
    ejectButton.setEnabled(false);
    closeButton.setEnabled(false);

    // On failure no engine is held and no timer starts.
    engine.reset(disckit::Library::CreateEngine());
    if (! engine || ! engine->Initialize())
    {
        engine.reset();
        Prompter::get().error("Unable to initialize CD writing engine.");
        return;
    }

    // The enumeration is released when this block ends, and each device reference at the end of
    // its loop pass.
    if (KitRef<disckit::IDeviceEnum> devices { engine->GetDevices() })
    {
        if (devices->GetCount() == 0)
            Prompter::get().error("No CD/DVD/BD devices are available.");
        for (int j = 0; j < devices->GetCount(); ++j)
        {
            const KitRef<disckit::IDevice> d(devices->GetItem(j, false));
            if (d && d->GetReadPossible())
            {
                char16_t description[512] = {};
                d->GetDescription(description, 512);
                // Item IDs are the enumeration index plus one, because a ComboBox ID may not be 0.
                // Drives that cannot read are skipped, so IDs can jump, and selectDevice subtracts
                // one to get back the enumeration index. The drive letter passes through unsigned
                // char so that a byte above 127 does not sign-extend.
                deviceList.addItem("(" + juce::String::charToString((juce::juce_wchar) (unsigned char) d->GetDriveLetter())
                                       + ":) - " + KitErrorText::fromUTF16(description),
                                   j + 1);
            }
        }
    }

    // Zero makes the first successful poll ask the drive for its maximum read speed.
    readSpeed = 0;
    if (deviceList.getNumItems() > 0)
    {
        deviceList.setSelectedItemIndex(0, juce::dontSendNotification);
        selectDevice(deviceList.getSelectedId() - 1);
        UpdateDeviceInformation();
        // No readable drive means no timer.
        startTimer(5000);
    }
    ripSucceeded = false;
}

RipperDialog::~RipperDialog()
{
    // Stopping the timer first keeps a callback from reaching the job or device during teardown.
    // The job goes before the device because it was given the device's raw pointer.
    stopTimer();
    // The job's worker never waits for this thread: it ends at its next
    // check of the stop request (or when the reader's current call returns).
    job.reset();
    // The device reference is given back before the engine shuts down.
    device.reset();
    if (engine)
        engine->Shutdown();
    engine.reset();
}

void RipperDialog::paint(juce::Graphics& g)
{
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xFFF0F0F0), 0.0f, 0.0f, juce::Colour(0xFFB7B7B7), 0.0f,
                                           20.0f, false));
    g.fillAll();
}

void RipperDialog::resized()
{
    deviceLabel.setBounds(24, 16, 64, 24);
    deviceList.setBounds(24, 40, 382, 24);
    ejectButton.setBounds(256, 68, 75, 24);
    closeButton.setBounds(331, 68, 75, 24);
    statusLabel.setBounds(24, 76, 64, 24);
    statusEditor.setBounds(24, 100, 382, 24);
    progressLabel.setBounds(24, 136, 150, 24);
    progressBar.setBounds(24, 160, 382, 24);
    elapsedLabel.setBounds(24, 196, 104, 24);
    elapsedDisplay.setBounds(120, 196, 70, 24);
    remainingLabel.setBounds(224, 196, 120, 24);
    remainingDisplay.setBounds(336, 196, 70, 24);
    startButton.setBounds(24, 236, 150, 24);
    exitButton.setBounds(256, 236, 150, 24);
}

void RipperDialog::selectDevice(int index)
{
    if (! engine)
        return;
    // Each call takes a fresh enumeration. The device adopts the reference GetItem hands out, and
    // an out-of-range index leaves the device empty and says so in the status.
    const KitRef<disckit::IDeviceEnum> devices(engine->GetDevices());
    disckit::IDevice* d = devices ? devices->GetItem(index, false) : nullptr;
    if (d == nullptr)
        setText("Invalid device index", false);
    device.reset(d);
}

void RipperDialog::UpdateDeviceInformation()
{
    // A try-lock: when another thread holds the lock, this poll is skipped rather than waited for,
    // and the next tick tries again. Nothing is asked of the drive while a copy runs.
    const juce::ScopedTryLock held(lock);
    if (! held.isLocked() || ! device || ! idle)
        return;

    device->Refresh();
    // A zero from GetMediumReady means a medium is ready. Without one, blank stays -1, so Start
    // stays off.
    const bool ready = device->GetMediumReady() == 0;
    const bool cd = ready && device->GetMediaIsCD();
    const int blank = ready ? device->GetMediaIsBlank() : -1;
    if (! ready)
    {
        setText("No disc", false);
    }
    else
    {
        // Integer division: 9000 free blocks shows "2 min free".
        const auto freeBlocks = device->GetMediaFreeSpace();
        if (! cd)
            setText("Wrong mediatype, insert a CD", false);
        else if (freeBlocks > 0 && blank == 1)
            setText(juce::String::formatted("%d min free (a blank disc)", (int) (freeBlocks / 4500)), false);
        else
            setText("Disc contains data", false);
        // Read once per drive; comboBoxChanged zeroes it so the next poll asks the new drive.
        if (readSpeed == 0)
            readSpeed = device->GetMaxReadSpeedKB();
    }

    // Start is enabled only for a ready CD whose blank flag reads 0, which is the case shown as
    // "Disc contains data".
    progressBar.setEnabled(true);
    deviceList.setEnabled(true);
    exitButton.setEnabled(true);
    ejectButton.setEnabled(true);
    closeButton.setEnabled(true);
    startButton.setEnabled(ready && cd && blank == 0);
}

void RipperDialog::comboBoxChanged(juce::ComboBox* box)
{
    // Ignored while a copy runs, so the job's device is never swapped under it.
    if (box != &deviceList || ! idle)
        return;
    const juce::ScopedLock held(lock);
    // The old reference goes back before the new one is taken.
    device.reset();
    selectDevice(deviceList.getSelectedId() - 1);
    readSpeed = 0;
}

void RipperDialog::buttonClicked(juce::Button* button)
{
    const juce::ScopedLock held(lock);
    if (button == &startButton)
    {
        // The job is kept after its run, so a dialog starts at most one copy.
        if (idle && job == nullptr && device)
            startCopy();
    }
    else if (button == &exitButton)
    {
        exit();
    }
    else if (button == &ejectButton)
    {
        if (device && idle)
            device->Eject(true, true);
    }
    else if (button == &closeButton)
    {
        if (device && idle)
            device->Eject(false, true);
    }
}

void RipperDialog::exit()
{
    // While running, the job is only asked to stop. The window hides later, when jobEnded sees the
    // end.
    if (idle)
        closeWindow();
    else if (job != nullptr)
        job->stop();
}

bool RipperDialog::leaveForQuit()
{
    // Always true, since this dialog asks no question of its own.
    const juce::ScopedLock held(lock);
    exit();
    return true;
}

void RipperDialog::setRunningControls()
{
    // Exit stays enabled so that a running copy can be stopped.
    progress = 0.0;
    progressBar.setEnabled(false);
    deviceList.setEnabled(false);
    startButton.setEnabled(false);
    ejectButton.setEnabled(false);
    closeButton.setEnabled(false);
}

void RipperDialog::startCopy()
{
    // Setting idle to false first stops the medium poll from touching the device or re-enabling
    // controls. onChange is set before start, so no change the job reports is missed.
    idle = false;
    setRunningControls();
    job = std::make_unique<CopyJob>(device.get(), juce::File(folder), readSpeed);
    job->onChange = [this] { jobChanged(); };
    startTimer(runningRefreshMs);
    job->start();
}

void RipperDialog::doRip()
{
    if (! idle || job != nullptr || ! device)
        return;
    idle = false;
    setRunningControls();
    job = std::make_unique<CopyJob>(device.get(), juce::File(folder), readSpeed);
    // Once runHere returns, the single jobChanged call shows the final state and, if the job has
    // ended, runs jobEnded.
    job->runHere();
    jobChanged();
}

void RipperDialog::timerCallback()
{
    // Until the end, the timer follows the job. Otherwise it polls the medium, which does nothing
    // unless idle.
    if (job != nullptr && ! ended)
        showJob();
    else
        UpdateDeviceInformation();
}

void RipperDialog::jobChanged()
{
    // The ended flag makes jobEnded run once even when both the timer and onChange see the end.
    if (job == nullptr || ended)
        return;
    showJob();
    if (job->hasEnded())
        jobEnded();
}

void RipperDialog::showJob()
{
    switch (job->getPhase())
    {
        case CopyJob::Phase::readingTOC: setText("Reading TOC...", false); break;
        case CopyJob::Phase::readingAudio:
            setText(job->readsAudioSession() ? "Reading audio session..." : "Reading audio...", false);
            break;
        case CopyJob::Phase::readingCDText: setText("Reading CD Text...", false); break;
        // These phases leave the last status text in place.
        case CopyJob::Phase::waiting:
        case CopyJob::Phase::ended: break;
    }
    // Once the job has ended, the times stay as last shown.
    if (job->hasEnded())
        return;

    progress = job->getProgress();
    startTime = juce::Time(job->getPhaseStartMs());
    const double elapsed = (juce::Time::getCurrentTime() - startTime).inSeconds();
    const double p = progress;
    // Extrapolates the phase's rate: 30 s elapsed at progress 0.25 gives 30 × 0.75 / 0.25 = 90 s,
    // shown as "00:01:30". With no progress yet, or an estimate of 36000 s or more, it shows
    // zeros.
    const double remaining = p > 0.0 ? elapsed * (1.0 - p) / p : 0.0;
    // Clamped at zero when the phase start lies after the current time.
    elapsedDisplay.setText(hms(juce::jmax(0.0, elapsed)), false);
    remainingDisplay.setText(p > 0.0 && remaining < 36000.0 ? hms(remaining) : juce::String("00:00:00"), false);
}

void RipperDialog::jobEnded()
{
    // The timer drops back to the 5-second medium poll.
    ended = true;
    progress = 0.0;
    ripSucceeded = job->getOutcome() == CopyJob::Outcome::succeeded;
    startTimer(5000);
    // With idle true, the window's close button works again.
    idle = true;
    for (const auto& box : job->getBoxes())
        Prompter::get().inform(box.icon, box.title, box.message);
    // One dialog serves one copy: it closes after every run.
    closeWindow();
}

void RipperDialog::closeWindow()
{
    // Hiding the DiscDialogWindow ends its modal loop; outside such a window nothing happens.
    if (auto* window = findParentComponentOfClass<DiscDialogWindow>())
        window->setVisible(false);
}

// The second argument is ignored.
void RipperDialog::setText(juce::String text, bool)
{
    statusEditor.setText(text, false);
}

juce::String RipperDialog::replaceInvalidChars(juce::String text)
{
    return CopyJob::replaceInvalidChars(text, replacedChars);
}

bool RipperDialog::hasCopy() const
{
    // False before Start, since there is no job yet.
    return job != nullptr && job->hasCopy();
}

bool RipperDialog::handOver(const std::function<void()>& emptyProject)
{
    // When the hand-over fails, the problem text the job fills in becomes an error box.
    if (project == nullptr || ! hasCopy())
        return false;
    juce::String problem;
    if (! job->handOver(*project, emptyProject, problem))
    {
        Prompter::get().error(problem);
        return false;
    }
    return true;
}
