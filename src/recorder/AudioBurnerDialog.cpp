/*
 * Builds the burn dialog's controls, opens the disc engine and lists its writable recorders, then
 * refreshes the chosen recorder's medium on a timer while idle. Start passes a plan of the
 * project, the recorder and the write speed to the BurnJob, whose status, progress and finish
 * callbacks update the displays. The idle flag gates the refresh, device choice, tray moves and
 * leaving. While a job runs, the timer is stopped; finish restarts it. Leaving during a disc write
 * asks first, and a job end that arrives while that question is open is held in pendingResult
 * until the answer.
 */
#include "AudioBurnerDialog.h"

#include "BurnLayout.h"
#include "KitErrorText.h"
#include "disckit/ICDSession.h"
#include "disckit/ICDText.h"
#include "disckit/IDevice.h"
#include "disckit/IDeviceEnum.h"
#include "disckit/IEngine.h"
#include "disckit/Library.h"
#include "model/CDItem.h"
#include "model/CDTextCodec.h"

namespace
{
const juce::Colour startColour(0xFF00863E);
const juce::Colour dialogTop(0xFFF0F0F0);
const juce::Colour dialogBottom(0xFFB7B7B7);

// These are the 1x speeds in KB/s. speedText divides the reported KB/s by one of them, so 1764 on
// a CD shows "10.0 x".
constexpr double cdSpeed1x = 176.4;     // KB/s
constexpr double dvdSpeed1x = 1385.0;   // KB/s
// CD blocks per minute, at 75 per second. For example, 360000 free blocks read as 80 min.
constexpr int blocksPerMinute = 4500;
// Medium refresh period while idle, in milliseconds.
constexpr int refreshMs = 5000;
}

//==============================================================================
AudioBurnerDialog::AudioBurnerDialog(CDItem* p, const juce::File& folder)
    : project(p), job(std::make_unique<BurnJob>(folder, static_cast<BurnJob::Listener&>(*this)))
{
    // These helpers create, configure and add one child each; buttons made by makeButton report to
    // buttonClicked.
    const auto makeLabel = [this](std::unique_ptr<juce::Label>& label, const juce::String& text) {
        label = std::make_unique<juce::Label>(juce::String(), text);
        label->setJustificationType(juce::Justification::centredLeft);
        label->setEditable(false, false, false);
        addAndMakeVisible(*label);
    };
    const auto makeDisplay = [this](std::unique_ptr<juce::TextEditor>& editor, const juce::String& text) {
        editor = std::make_unique<juce::TextEditor>();
        editor->setReadOnly(true);
        editor->setCaretVisible(false);
        editor->setColour(juce::TextEditor::backgroundColourId, juce::Colours::white);
        editor->setColour(juce::TextEditor::outlineColourId, juce::Colours::black.withAlpha(0.5f));
        editor->setColour(juce::TextEditor::textColourId, juce::Colours::black);
        editor->setText(text, false);
        addAndMakeVisible(*editor);
    };
    const auto makeButton = [this](std::unique_ptr<juce::TextButton>& button, const juce::String& text,
                                   const juce::String& tip) {
        button = std::make_unique<juce::TextButton>(text, tip);
        button->setMouseClickGrabsKeyboardFocus(false);
        button->addListener(this);
        addAndMakeVisible(*button);
    };

    // 1. Controls.
    makeLabel(deviceLabel, "Device");
    deviceList = std::make_unique<juce::ComboBox>();
    deviceList->setEditableText(false);
    deviceList->setJustificationType(juce::Justification::centredLeft);
    deviceList->setTextWhenNothingSelected({});
    deviceList->setTextWhenNoChoicesAvailable("(no choices)");
    deviceList->addListener(this);
    addAndMakeVisible(*deviceList);
    makeButton(ejectButton, "Eject", "Eject");
    makeButton(closeButton, "Close", "Close");
    makeLabel(statusLabel, "Status");
    makeDisplay(statusEditor, {});
    makeLabel(progressLabel, "Progress");
    progressBar = std::make_unique<juce::ProgressBar>(progress);
    addAndMakeVisible(*progressBar);
    makeLabel(speedLabel, "Write Speed");
    makeDisplay(speedDisplay, "0.0 x");
    makeLabel(bufferLabel, "Buffer");
    bufferBar = std::make_unique<juce::ProgressBar>(bufferFill);
    addAndMakeVisible(*bufferBar);
    makeLabel(elapsedLabel, "Elapsed Time");
    makeDisplay(elapsedDisplay, "00:00:00");
    makeLabel(remainingLabel, "Remaining Time");
    makeDisplay(remainingDisplay, "00:00:00");
    makeButton(startButton, "Start", "Start burning");
    startButton->setColour(juce::TextButton::buttonColourId, startColour);
    startButton->setColour(juce::TextButton::buttonOnColourId, startColour);
    makeButton(exitButton, "Exit", "Exit this dialog");
    // The fixed size matches the fixed bounds that resized sets.
    setSize(430, 344);

    // 2. Settings of the job.
    writeCDText = project != nullptr && BurnPlan::carriesCDText(*project);
    burnSucceeded = false;
    writeSpeed = 0;
    idle = true;

    // 3. Only Exit works until a recorder is known.
    setControlsEnabled(false, true);

    // 4.-7. The engine and the recorders.
    engine.reset(disckit::Library::CreateEngine());
    // Without an engine the constructor returns here, leaving only Exit enabled and no recorder
    // listed.
    if (! engine || ! engine->Initialize())
    {
        engine.reset();
        Prompter::get().error("Unable to initialize CD writing engine.");
        return;
    }
    KitRef<disckit::IDeviceEnum> devices(engine->GetDevices());
    // A missing enumeration counts as zero devices.
    const int count = devices ? devices->GetCount() : 0;
    if (count == 0)
        Prompter::get().error("No CD/DVD/BD devices are available.");
    // Only recorders that can write are listed. The item id is the enumeration index plus one,
    // because a ComboBox id of 0 means no choice. selectDevice gets the index back as id minus
    // one.
    for (int j = 0; j < count; ++j)
    {
        KitRef<disckit::IDevice> candidate(devices->GetItem(j, false));
        if (candidate && candidate->GetWritePossible())
        {
            char16_t description[512] = {};
            candidate->GetDescription(description, 512);
            // The drive letter goes through unsigned char, so a byte above 127 does not become a
            // negative character code.
            deviceList->addItem("(" + juce::String::charToString((juce::juce_wchar) (unsigned char) candidate->GetDriveLetter())
                                    + ":) - " + KitErrorText::fromUTF16(description),
                                j + 1);
        }
    }
    // The enumeration is released before selectDevice asks the engine for a fresh one.
    devices.reset();

    if (deviceList->getNumItems() > 0)
    {
        // No notification is sent, so comboBoxChanged does not run. Instead the first recorder is
        // opened and shown directly, and the refresh timer is started.
        deviceList->setSelectedItemIndex(0, juce::dontSendNotification);
        selectDevice(deviceList->getSelectedId() - 1);
        UpdateDeviceInformation();
        startRefreshTimer();
    }
}

AudioBurnerDialog::~AudioBurnerDialog()
{
    // The timer stops first, so no refresh reaches the recorder while it is torn down.
    stopTimer();
    // The job goes first: it stops its worker, which never waits for this
    // thread, while the recorder it writes on is still open.
    job.reset();
    device.reset();
    if (engine)
    {
        // The engine shuts down only after the job and the recorder have been released.
        engine->Shutdown();
        engine.reset();
    }
}

//==============================================================================
void AudioBurnerDialog::paint(juce::Graphics& g)
{
    // The gradient spans the top 20 pixels; below that, the fill keeps the bottom colour.
    g.setGradientFill(juce::ColourGradient(dialogTop, 0.0f, 0.0f, dialogBottom, 0.0f, 20.0f, false));
    g.fillAll();
}

void AudioBurnerDialog::resized()
{
    deviceLabel->setBounds(24, 16, 64, 24);
    deviceList->setBounds(24, 40, 382, 24);
    ejectButton->setBounds(256, 68, 75, 24);
    closeButton->setBounds(331, 68, 75, 24);
    statusLabel->setBounds(24, 76, 64, 24);
    statusEditor->setBounds(24, 100, 382, 24);
    progressLabel->setBounds(24, 136, 150, 24);
    progressBar->setBounds(24, 160, 382, 24);
    speedLabel->setBounds(24, 196, 104, 24);
    speedDisplay->setBounds(120, 196, 50, 24);
    bufferLabel->setBounds(224, 196, 86, 24);
    bufferBar->setBounds(278, 196, 128, 24);
    elapsedLabel->setBounds(24, 224, 104, 24);
    elapsedDisplay->setBounds(120, 224, 70, 24);
    remainingLabel->setBounds(224, 224, 120, 24);
    remainingDisplay->setBounds(336, 224, 70, 24);
    startButton->setBounds(24, 296, 150, 24);
    exitButton->setBounds(256, 296, 150, 24);
}

// Exit has its own flag so it can stay usable while everything else is disabled.
void AudioBurnerDialog::setControlsEnabled(bool enabled, bool withExit)
{
    progressBar->setEnabled(enabled);
    bufferBar->setEnabled(enabled);
    deviceList->setEnabled(enabled);
    startButton->setEnabled(enabled);
    ejectButton->setEnabled(enabled);
    closeButton->setEnabled(enabled);
    exitButton->setEnabled(withExit);
}

//==============================================================================
//==============================================================================
void AudioBurnerDialog::selectDevice(int index)
{
    // An index of -1 comes from a ComboBox with nothing selected (id 0).
    if (index < 0)
    {
        setText("No device selected");
        return;
    }
    // An already open recorder is kept. A caller that switches recorders must reset device first,
    // as comboBoxChanged does.
    if (device)
    {
        setText("Device already selected");
        return;
    }
    if (! engine)
        return;
    KitRef<disckit::IDeviceEnum> devices(engine->GetDevices());
    if (! devices)
        return;
    // The recorder is opened from a new enumeration; if the open fails, device stays empty and the
    // status says so.
    device.reset(devices->GetItem(index, true));
    if (! device)
        setText("Invalid device index");
}

void AudioBurnerDialog::UpdateDeviceInformation()
{
    // Nothing is queried without a recorder or while a job runs, so the refresh does not touch the
    // recorder during a job.
    if (! device || ! idle)
        return;
    device->Refresh();
    const auto freeBlocks = device->GetMediaFreeSpace();
    const int maxSpeed = device->GetMaxWriteSpeedKB();
    const int ready = device->GetMediumReady();
    bool isCD = false;
    int blank = 0;
    // A ready value of 0 means a medium is present; only then are its type and blank state read.
    // The first ready medium after writeSpeed was reset to 0 sets the speed to the recorder's
    // maximum.
    if (ready == 0)
    {
        isCD = device->GetMediaIsCD();
        blank = device->GetMediaIsBlank();
        if (writeSpeed == 0)
            writeSpeed = maxSpeed;
    }
    // A spoilt disc is remembered only while it stays in the recorder.
    if (ready != 0 || blank == 1)
        discSpoilt = false;
    setText(mediumText(ready, isCD, blank, freeBlocks, discSpoilt));

    // The controls come back on, but Start is enabled only for a ready, blank CD.
    setControlsEnabled(true, true);
    startButton->setEnabled(ready == 0 && isCD && blank == 1);
}

juce::String AudioBurnerDialog::mediumText(int mediumReady, bool isCD, int isBlank, juce::uint32 freeBlocks,
                                           bool spoilt)
{
    // The checks run in order, so a missing disc outranks the media type. A blank CD with 0 free
    // blocks falls through to the spoilt or insert text. For example, 360000 free blocks on a
    // blank CD give "80 min free (a blank disc)".
    if (mediumReady != 0)
        return "No disc";
    if (! isCD)
        return "Wrong mediatype, insert a CD";
    if (freeBlocks > 0 && isBlank == 1)
        return juce::String::formatted("%d min free (a blank disc)", (int) (freeBlocks / blocksPerMinute));
    if (spoilt)
        return "Damaged disc, insert a blank disc";
    return "Insert a blank disc";
}

juce::String AudioBurnerDialog::outcomeText(BurnJob::Outcome outcome)
{
    switch (outcome)
    {
        case BurnJob::Outcome::written: return "Test CD written.";
        case BurnJob::Outcome::stopped: return "Writing stopped.";
        case BurnJob::Outcome::failed: return "Writing failed.";
        case BurnJob::Outcome::erased: return "Disc erased.";
        case BurnJob::Outcome::eraseFailed: return "Erasing failed.";
    }
    // An outcome not in the switch gives an empty status.
    return {};
}

void AudioBurnerDialog::setText(const juce::String& text)
{
    statusEditor->setText(text, false);
}

void AudioBurnerDialog::comboBoxChanged(juce::ComboBox* box)
{
    // Ignored while a job runs. A new choice closes the old recorder and forgets a spoilt disc. It
    // also clears writeSpeed, so the new recorder's maximum is taken.
    if (box != deviceList.get() || ! idle)
        return;
    device.reset();
    discSpoilt = false;
    selectDevice(deviceList->getSelectedId() - 1);
    writeSpeed = 0;
    UpdateDeviceInformation();
}

void AudioBurnerDialog::buttonClicked(juce::Button* button)
{
    if (button == startButton.get())
        start();
    else if (button == exitButton.get())
        exit();
    else if (button == ejectButton.get())
        moveTray(true);
    else if (button == closeButton.get())
        moveTray(false);
}

void AudioBurnerDialog::start()
{
    // Only one job runs at a time, and only with an open recorder and a project.
    if (! idle || ! device || project == nullptr)
        return;
    // The refresh pauses for the whole job; finish restarts it. Exit stays enabled, and its
    // tooltip now offers to stop the write.
    stopTimer();
    idle = false;
    showRunning(true);
    setControlsEnabled(false, true);
    progress = 0.0;
    bufferFill = 0.0;
    // If the job does not start, the dialog goes back to idle and shows the medium again at once.
    if (! job->startBurn(BurnPlan::of(*project), device.get(), writeSpeed))
    {
        idle = true;
        showRunning(false);
        UpdateDeviceInformation();
        startRefreshTimer();
    }
}

void AudioBurnerDialog::startErase()
{
    // Same gating as start, minus the project, which an erase does not need.
    if (! idle || ! device)
        return;
    stopTimer();
    idle = false;
    showRunning(true);
    setControlsEnabled(false, false);  // an erase cannot be stopped
    if (! job->startErase(device.get(), quickErase))
    {
        idle = true;
        showRunning(false);
        UpdateDeviceInformation();
        startRefreshTimer();
    }
}

void AudioBurnerDialog::exit()
{
    leave();
}

bool AudioBurnerDialog::leaveForQuit()
{
    return leave();
}

// Returns true when the dialog closes or the job is told to stop, and false when the job goes on.
// An idle dialog closes its window. An open question leaves the decision to that question. A job
// no longer running is already ending, and its finish makes the dialog idle. A job not yet writing
// onto the disc is stopped without asking.
bool AudioBurnerDialog::leave()
{
    if (idle)
    {
        closeWindow();
        return true;
    }
    if (asking)
        return false;  // the stop question is open: its answer decides
    if (! job->isRunning())
        return true;   // ending: its result is on its way
    if (! job->isWritingDisc())
    {
        job->stop();  // nothing on the disc yet: stopping costs nothing
        return true;
    }

    // A write stopped half way spoils the disc: ask first. The job goes on
    // meanwhile; when it ends during the question, its end waits for the answer.
    asking = true;
    // An answer of 0 stops the job; any other answer lets it continue.
    const int answer = Prompter::get().choose(Prompter::Icon::warning, "Warning!", stopQuestion,
                                              { "Stop", "Continue" }, 1);
    asking = false;
    if (answer == 0)
        job->stop();
    // A result that arrived while the question was open is applied now, after the stop if one was
    // requested.
    if (pendingResult.has_value())
    {
        const auto result = *pendingResult;
        pendingResult.reset();
        finish(result);
    }
    return answer == 0;
}

void AudioBurnerDialog::moveTray(bool open)
{
    if (! device || ! idle)
        return;
    // The tray moves only while idle. The disc it held counts as gone, so any spoilt mark is
    // dropped.
    device->Eject(open, true);
    discSpoilt = false;
    // Show the new state now, not at the next tick.
    UpdateDeviceInformation();
    startRefreshTimer();
}

void AudioBurnerDialog::timerCallback()
{
    UpdateDeviceInformation();
}

void AudioBurnerDialog::startRefreshTimer()
{
    startTimer(refreshMs);
}

void AudioBurnerDialog::showRunning(bool running)
{
    exitButton->setTooltip(running ? "Stop writing" : "Exit this dialog");
}

//==============================================================================
// The job's reports, on the message thread.
void AudioBurnerDialog::burnStatusChanged(const juce::String& status)
{
    setText(status);
}

void AudioBurnerDialog::burnProgressChanged()
{
    // Each report reads progress, buffer fill, speed and elapsed time from the job, and derives
    // the remaining time from progress and elapsed time.
    progress = job->getProgress();
    bufferFill = job->getBufferFill();
    speedDisplay->setText(speedText(job->getWriteSpeedKB(), job->isDVD()), false);
    const double elapsed = job->getElapsedMilliseconds();
    elapsedDisplay->setText(timeText(elapsed), false);
    remainingDisplay->setText(remainingText(progress, elapsed), false);
}

void AudioBurnerDialog::burnFinished(const BurnJob::Result& result)
{
    // While the stop question is open, the result waits in pendingResult; leave applies it after
    // the answer.
    if (asking)
        pendingResult = result;
    else
        finish(result);
}

void AudioBurnerDialog::finish(const BurnJob::Result& result)
{
    // The displays reset, and Start stays off until a refresh finds a blank CD. A spoilt result
    // sets discSpoilt, which the refresh keeps only while the same non-blank disc stays in.
    progress = 0.0;
    bufferFill = 0.0;
    speedDisplay->setText(speedText(0, false), false);
    remainingDisplay->setText("00:00:00", false);
    setText(outcomeText(result.outcome));
    if (result.discSpoilt)
        discSpoilt = true;
    idle = true;
    showRunning(false);
    // The recorder can be used again at once; whether Start may, the next
    // refresh of the medium tells.
    setControlsEnabled(true, true);
    startButton->setEnabled(false);
    startRefreshTimer();

    // Any box the job asked for is shown after the status is set, and before a successful write
    // closes the dialog.
    if (result.box.has_value())
        Prompter::get().inform(result.box->icon, result.box->title, result.box->message);
    if (result.outcome == BurnJob::Outcome::written)
    {
        burnSucceeded = true;
        closeWindow();  // a written test CD ends the dialog
    }
}

void AudioBurnerDialog::closeWindow()
{
    // The flag is set even when there is no hosting window, so the caller can still see the
    // request.
    closeRequested = true;
    // Hiding the hosting window ends its modal loop.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->setVisible(false);
}

//==============================================================================
KitRef<disckit::ICDSession> AudioBurnerDialog::CreateAudioSession() const
{
    return BurnLayout::createAudioSession(BurnPlan::of(*project));
}

void AudioBurnerDialog::SetCDText(disckit::ICDText& text) const
{
    BurnLayout::setCDText(text, BurnPlan::of(*project));
}

juce::String AudioBurnerDialog::timeText(double milliseconds)
{
    // Counts whole seconds and wraps hours at 24. For example, 3725000 ms gives 3725 seconds and
    // "01:02:05".
    const auto total = (juce::int64) (milliseconds / 1000.0);
    return juce::String::formatted("%02d:%02d:%02d", (int) ((total / 3600) % 24), (int) ((total / 60) % 60),
                                   (int) (total % 60));
}

juce::String AudioBurnerDialog::remainingText(double p, double elapsedMilliseconds)
{
    if (p > 0)
    {
        // Scales the elapsed time by the share still to do. For example, p = 0.25 after 60000 ms
        // gives 180000 ms, "00:03:00". No progress, or an estimate of 10 hours or more, shows
        // zeros.
        const double estimate = elapsedMilliseconds * (1.0 - p) / p;
        if (estimate < 10.0 * 3600.0 * 1000.0)
            return timeText(estimate);
    }
    return "00:00:00";
}

juce::String AudioBurnerDialog::speedText(int kilobytesPerSecond, bool isDVD)
{
    return juce::String::formatted("%.1f", kilobytesPerSecond / (isDVD ? dvdSpeed1x : cdSpeed1x)) + " x";
}
