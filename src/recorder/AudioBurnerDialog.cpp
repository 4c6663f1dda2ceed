#include "AudioBurnerDialog.h"

#include "AudioBurnerDialogWindow.h"
#include "BurnRenderer.h"
#include "disckit/IAudioCD.h"
#include "disckit/IAudioInput.h"
#include "disckit/IAudioInputList.h"
#include "disckit/IAudioPluginList.h"
#include "disckit/ICDIndexList.h"
#include "disckit/ICDSession.h"
#include "disckit/ICDText.h"
#include "disckit/ICDTrack.h"
#include "disckit/ICDTrackList.h"
#include "disckit/IDataDisc.h"
#include "disckit/IDevice.h"
#include "disckit/IDeviceEnum.h"
#include "disckit/IEngine.h"
#include "disckit/KitTypes.h"
#include "disckit/Library.h"
#include "model/CDItem.h"
#include "model/CDTextCodec.h"
#include "model/ISOfile.h"

namespace
{
const juce::Colour startColour(0xFF00863E);
const juce::Colour dialogTop(0xFFF0F0F0);
const juce::Colour dialogBottom(0xFFB7B7B7);

constexpr double cdSpeed1x = 176.4;     // KB/s
constexpr double dvdSpeed1x = 1385.0;   // KB/s
constexpr int blocksPerMinute = 4500;
constexpr int refreshMs = 5000;

std::u16string toUTF16(const juce::String& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.toUTF16().getAddress()));
}

juce::String fromUTF16(const char16_t* text)
{
    if (text == nullptr)
        return {};
    return juce::String(juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(text)));
}

template <class Object>
void release(Object*& object)
{
    if (object != nullptr)
        object->Release();
    object = nullptr;
}

juce::String hex6(int value)
{
    return juce::String::formatted("0x%06x", (unsigned) value);
}

// The box text of a failed job: deviceCode is the job's code that points to
// the recorder's own error.
template <class Job>
juce::String errorTextOf(Job* job, disckit::IDevice* recorder, int deviceCode)
{
    if (job == nullptr)
        return {};
    const int code = job->GetLastError();
    const int systemError = job->GetLastSystemError();
    if (code == disckit::ErrorNone)
        return {};
    if (code == deviceCode)
    {
        const int deviceError = recorder != nullptr ? recorder->GetLastError() : 0;
        const int deviceSystemError = recorder != nullptr ? recorder->GetLastSystemError() : 0;
        if (deviceError == disckit::ErrorSystem)
            return "System Error: " + hex6(deviceSystemError);
        return "IDevice Error: " + hex6(deviceError);
    }
    if (code == disckit::ErrorSystem)
        return "System Error: " + hex6(systemError);
    return fromUTF16(job->GetErrorMessage(code));
}
}

//==============================================================================
AudioBurnerDialog::AudioBurnerDialog(CDItem* p, const juce::File& folder)
    : juce::Thread("Export in progress"), project(p), tempFolder(folder)
{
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
    setSize(430, 344);

    // 2. Settings of the job.
    writeCDText = project != nullptr && CDTextCodec::hasCDText(*project);
    ditherType = 1;
    noiseShaping = 0;
    wordLength = 1;
    burnSucceeded = false;
    dataImagePath = {};
    writeSpeed = 0;
    idle = true;

    // 3. Only Exit works until a recorder is known.
    setControlsEnabled(false, true);

    // 4.-7. The engine and the recorders.
    engine = disckit::Library::CreateEngine();
    if (engine == nullptr || ! engine->Initialize())
    {
        release(engine);
        error("Unable to initialize CD writing engine.");
    }
    else
    {
        auto* devices = engine->GetDevices();
        const int count = devices != nullptr ? devices->GetCount() : 0;
        if (count == 0)
            error("No CD/DVD/BD devices are available.");
        for (int j = 0; j < count; ++j)
        {
            auto* candidate = devices->GetItem(j, false);
            if (candidate == nullptr)
                continue;
            if (candidate->GetWritePossible())
            {
                char16_t description[512] = {};
                candidate->GetDescription(description, 512);
                deviceList->addItem("(" + juce::String::charToString((juce::juce_wchar) (unsigned char) candidate->GetDriveLetter())
                                        + ":) - " + fromUTF16(description),
                                    j + 1);
            }
            candidate->Release();
        }
        release(devices);

        if (deviceList->getNumItems() > 0)
        {
            deviceList->setSelectedItemIndex(0, juce::dontSendNotification);
            selectDevice(deviceList->getSelectedId() - 1);
            UpdateDeviceInformation();
            startTimer(refreshMs);
        }
    }

    // 8.
    addChangeListener(this);
    resetDither(dither);
}

AudioBurnerDialog::~AudioBurnerDialog()
{
    // The window closes only while idle; a worker still running here is
    // asked to end before anything it uses goes away.
    if (isThreadRunning())
        stopThread(10000);
    stopTimer();
    removeChangeListener(this);

    releaseAudioCD();
    releaseDataDisc();
    release(device);
    if (engine != nullptr)
    {
        engine->Shutdown();
        release(engine);
    }
    cleanTempFiles();
}

//==============================================================================
void AudioBurnerDialog::paint(juce::Graphics& g)
{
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
void AudioBurnerDialog::selectDevice(int index)
{
    if (index < 0)
    {
        setText("No device selected");
        return;
    }
    if (device != nullptr)
    {
        setText("Device already selected");
        return;
    }
    if (engine == nullptr)
        return;
    auto* devices = engine->GetDevices();
    if (devices == nullptr)
        return;
    device = devices->GetItem(index, true);
    if (device == nullptr)
        setText("Invalid device index");
    devices->Release();
}

void AudioBurnerDialog::UpdateDeviceInformation()
{
    if (device == nullptr)
        return;
    device->Refresh();
    const auto freeBlocks = device->GetMediaFreeSpace();
    const int maxSpeed = device->GetMaxWriteSpeedKB();
    const int ready = device->GetMediumReady();
    bool isCD = false;
    int blank = 0;
    if (ready == 0)
    {
        isCD = device->GetMediaIsCD();
        blank = device->GetMediaIsBlank();
        if (writeSpeed == 0)
            writeSpeed = maxSpeed;
    }
    setText(mediumText(ready, isCD, blank, freeBlocks));

    setControlsEnabled(true, true);
    startButton->setEnabled(ready == 0 && isCD && blank == 1);
}

juce::String AudioBurnerDialog::mediumText(int mediumReady, bool isCD, int isBlank, juce::uint32 freeBlocks)
{
    if (mediumReady != 0)
        return "No disc";
    if (! isCD)
        return "Wrong mediatype, insert a CD";
    if (freeBlocks > 0 && isBlank == 1)
        return juce::String::formatted("%d min free (a blank disc)", (int) (freeBlocks / blocksPerMinute));
    return "Insert a blank disc";
}

void AudioBurnerDialog::setText(juce::String text, bool)
{
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        statusEditor->setText(text, false);
        return;
    }
    const juce::MessageManagerLock lock(this);
    if (lock.lockWasGained())
        statusEditor->setText(text, false);
}

void AudioBurnerDialog::comboBoxChanged(juce::ComboBox* box)
{
    if (box != deviceList.get())
        return;
    release(device);
    selectDevice(deviceList->getSelectedId() - 1);
    writeSpeed = 0;
    UpdateDeviceInformation();
}

void AudioBurnerDialog::buttonClicked(juce::Button* button)
{
    if (button == startButton.get())
    {
        stopTimer();
        idle = false;
        startTime = juce::Time::getCurrentTime();
        action = 1;
        startThread();
    }
    else if (button == exitButton.get())
    {
        if (idle)
            closeWindow();
        else if (isThreadRunning())
            signalThreadShouldExit();
    }
    else if (button == ejectButton.get())
    {
        if (device != nullptr)
            device->Eject(true, true);
    }
    else if (button == closeButton.get())
    {
        if (device != nullptr)
            device->Eject(false, true);
    }
}

void AudioBurnerDialog::timerCallback()
{
    UpdateDeviceInformation();
}

void AudioBurnerDialog::startRefreshTimer()
{
    startTimer(refreshMs);
}

void AudioBurnerDialog::run()
{
    progress = 0.0;
    bufferFill = 0.0;
    {
        const juce::MessageManagerLock lock(this);
        if (lock.lockWasGained())
            setControlsEnabled(false, action != 0);  // an erase cannot be stopped
    }

    if (device != nullptr && action == 1)
    {
        if (doBurn())
        {
            showBox(Prompter::Icon::info, "Test CD is ready!",
                    "Before proceeding to Step 3, Upload, please listen through the entire test CD carefully.");
            sendChangeMessage();
        }
    }
    else if (device != nullptr && action == 0)
    {
        doErase();
    }

    startRefreshTimer();
    progress = 0.0;
    bufferFill = 0.0;
    idle = true;
}

void AudioBurnerDialog::changeListenerCallback(juce::ChangeBroadcaster*)
{
    waitForThreadToExit(100);
    if (idle)
        closeWindow();
}

void AudioBurnerDialog::closeWindow()
{
    closeRequested = true;
    if (auto* window = findParentComponentOfClass<AudioBurnerDialogWindow>())
        window->setVisible(false);
}

void AudioBurnerDialog::showBox(Prompter::Icon icon, const juce::String& title, const juce::String& message)
{
    auto* mm = juce::MessageManager::getInstance();
    if (mm->isThisTheMessageThread())
    {
        Prompter::get().inform(icon, title, message);
        return;
    }
    struct Box
    {
        Prompter::Icon icon;
        juce::String title, message;
    } box { icon, title, message };
    mm->callFunctionOnMessageThread(
        [](void* data) -> void* {
            auto* b = static_cast<Box*>(data);
            Prompter::get().inform(b->icon, b->title, b->message);
            return nullptr;
        },
        &box);
}

//==============================================================================
juce::File AudioBurnerDialog::tempWavFile() const
{
    return tempFolder.getChildFile("_tempaudio.wav");
}

juce::File AudioBurnerDialog::tempIsoFile(int track) const
{
    return tempFolder.getChildFile("_tempiso" + juce::String::formatted("%02d", track) + "_data.iso");
}

bool AudioBurnerDialog::cleanTempFiles()
{
    if (tempFolder == juce::File() || ! tempFolder.isDirectory())
        return true;
    const auto files = tempFolder.findChildFiles(juce::File::findFiles, false, "_temp*",
                                                 juce::File::FollowSymlinks::no);
    if (files.isEmpty())
        return true;
    setText("Deleting temporary files");
    for (const auto& f : files)
    {
        if (! f.deleteFile())
            return false;
        // A data image that is gone must be made again by the next Start.
        if (dataImagePath.isNotEmpty() && f == juce::File(dataImagePath))
        {
            dataImagePath = {};
            releaseDataDisc();
        }
    }
    return true;
}

void AudioBurnerDialog::releaseAudioCD()
{
    release(audioCD);
}

void AudioBurnerDialog::releaseDataDisc()
{
    release(dataDisc);
}

//==============================================================================
bool AudioBurnerDialog::doBurn()
{
    // A. Preparation, once per dialog while it succeeds.
    if (audioCD == nullptr && ! prepareAudioCD())
        return false;

    // B. CD-TEXT.
    attachCDText();

    // C. The audio session.
    audioCD->SetCloseDisc(project->dataItems.isEmpty());
    device->SetWriteSpeedKB(writeSpeed != 0 ? writeSpeed : device->GetMaxWriteSpeedKB());
    startTime = juce::Time::getCurrentTime();
    if (! audioCD->WriteDisc())
    {
        checkAudioSuccess(audioCD, device);
        return false;
    }

    // D. The data session of an Enhanced CD.
    if (threadShouldExit())
    {
        error("User abort.");
        return false;
    }
    if (! project->dataItems.isEmpty() && ! writeDataSession())
        return false;

    burnSucceeded = true;
    device->Eject(true, true);
    return true;
}

bool AudioBurnerDialog::prepareAudioCD()
{
    if (! cleanTempFiles())
    {
        error("Error deleting old temporary file(s).");
        return false;
    }
    audioCD = disckit::Library::CreateAudioCD();
    setText("Writing temporary files");

    const auto wav = tempWavFile();
    BurnRenderer renderer(project->items, dither);
    renderer.onProgress = [this](double value) { progress = value; };
    renderer.shouldStop = [this] { return threadShouldExit(); };
    renderer.ditherType = ditherType;
    renderer.noiseShaping = noiseShaping;
    renderer.wordLength = wordLength;
    const auto result = renderer.render(wav);

    if (result == BurnRenderer::Result::done)
    {
        auto* input = disckit::Library::CreateAudioInput();
        input->SetFilePath(toUTF16(wav.getFullPathName()).c_str());
        audioCD->GetAudioInputs()->Add(input);
        input->Release();
    }

    progress = -1.0;
    // Every failure from here on drops the job and its WAV: the next Start
    // prepares again from the beginning.
    const auto failPreparation = [this](const juce::String& title, const juce::String& message) {
        releaseAudioCD();
        cleanTempFiles();
        showBox(Prompter::Icon::warning, title, message);
        return false;
    };
    if (result == BurnRenderer::Result::stopped || threadShouldExit())
        return failPreparation("Ready!", "User abort.");
    if (result == BurnRenderer::Result::failed)
        return failPreparation("Error!", renderer.createFailed ? juce::String("Error creating temporary file(s).")
                                                               : renderer.errorText);

    auto* plugins = audioCD->GetAudioPlugins();
    if (plugins == nullptr || ! plugins->LoadConfiguration())
        return failPreparation("Error!", "One or more of the default plugins cannot be loaded.");

    audioCD->SetDevice(device);
    audioCD->SetDecodeToTempFiles(false);
    audioCD->SetSimulateBurn(false);
    audioCD->SetCallback(this);
    if (! audioCD->SetWriteMethod(disckit::WriteMethodSAO))
        return failPreparation("Error!", "SAO recording mode not supported by drive.");

    auto* layout = CreateAudioSession();
    audioCD->SetSessionLayout(layout);
    layout->Release();
    return true;
}

void AudioBurnerDialog::attachCDText()
{
    if (! device->GetCDTextSupport() || ! writeCDText)
    {
        audioCD->SetCDTextObject(nullptr);
        return;
    }
    auto* text = disckit::Library::CreateCDText();
    SetCDText(text);
    audioCD->SetCDTextObject(text);
    text->Release();
}

bool AudioBurnerDialog::writeDataSession()
{
    if (dataDisc == nullptr)
    {
        if (dataImagePath.isEmpty() && ! prepareDataImage())
            return false;

        dataDisc = disckit::Library::CreateDataDisc();
        dataDisc->SetDevice(device);
        dataDisc->SetSimulateBurn(false);
        dataDisc->SetCloseDisc(true);
        dataDisc->SetCallback14(this);
        dataDisc->SetSessionStartAddress(device->GetNewSessionStartAddress());
        if (! dataDisc->SetWriteMethod(disckit::WriteMethodTAO))
        {
            error("TAO recording mode not supported by drive.");
            releaseDataDisc();
            return false;
        }
    }

    if (dataImagePath.isEmpty() || ! juce::File(dataImagePath).existsAsFile())
    {
        error("Image file for data session not found.");
        return false;
    }
    if (! dataDisc->WriteImageToDisc(toUTF16(dataImagePath).c_str(), false))
    {
        checkDataSuccess(dataDisc, device);
        return false;
    }
    return true;
}

bool AudioBurnerDialog::prepareDataImage()
{
    IndexItemPtr isoRow;
    for (const auto& row : project->dataItems)
        if (row->index == 1)
        {
            isoRow = row;
            break;
        }
    if (isoRow == nullptr)
        return true;  // no image: reported as not found

    const auto target = tempIsoFile(isoRow->track);
    setText("Writing " + target.getFileName() + "...");
    progress = -1.0;
    target.deleteFile();

    ISOfile source(isoRow->getFile().getFullPathName());
    if (! source.writeISO(target.getFullPathName(), (juce::int64) isoRow->fileOffset.getTimeInFrames() * 2048))
    {
        target.deleteFile();
        error(source.getLastError());
        return false;
    }

    // The image's addresses must point where the new session starts.
    ISOfile image(target.getFullPathName());
    const juce::int64 authored = image.getISOoffset();
    const int nextAddress = device->GetNewSessionStartAddress();
    if (nextAddress < 0)
    {
        target.deleteFile();
        error("The disc in the recorder cannot take the data session.");
        return false;
    }
    const juce::int64 start = (juce::int64) nextAddress * 2048;
    if (authored != start && ! image.modifyISOoffset(authored - start))
    {
        target.deleteFile();
        error(image.getLastError());
        return false;
    }
    dataImagePath = target.getFullPathName();
    return true;
}

//==============================================================================
disckit::ICDSession* AudioBurnerDialog::CreateAudioSession()
{
    auto* session = disckit::Library::CreateCDSession();
    session->SetSessionType(disckit::SessionTypeAudio);
    session->SetMCN(project->mcn.toRawUTF8());
    auto* tracks = session->GetTracks();

    disckit::ICDTrack* track = nullptr;
    int frames = 0;
    int previousTrack = 0;
    const auto finishTrack = [&] {
        if (track == nullptr)
            return;
        const int last = track->GetStart() + frames - 1;
        track->SetIndex1End(last);
        track->SetEnd(last);
        tracks->Add(track);
        release(track);
    };

    const int n = project->items.size();
    for (int i = 0; i < n; ++i)
    {
        const auto& row = *project->items.getReference(i);
        const int lba = row.start.getTimeInFrames() - 150;
        if (row.track != previousTrack)
        {
            finishTrack();
            track = disckit::Library::CreateCDTrack();
            track->SetTrackType(disckit::TrackTypeAudio);
            if (row.track == 1)
            {
                track->SetStart(0);
                track->SetISRC(project->pregapItem->isrc.toRawUTF8());  // track 1's ISRC
            }
            else
            {
                track->SetStart(lba);
                track->SetISRC(row.isrc.toRawUTF8());
            }
            frames = 0;
        }
        if (row.index == 1)
            track->SetIndex1Start(lba);
        frames += row.length.getTimeInFrames() + row.indexOffset;
        if (i == n - 1 && project->lastItemPadded())
            frames += 1;
        if (row.index >= 2)
            track->GetIndexes()->Add(lba - track->GetIndex1Start());
        previousTrack = row.track;
    }
    finishTrack();
    return session;
}

void AudioBurnerDialog::SetCDText(disckit::ICDText* text)
{
    if (text == nullptr)
        return;
    text->SetCodePage(1);
    text->SetLanguage(project->language);
    for (const auto& [key, value] : CDTextCodec::leadInItems(*project))
        text->SetItem(key.first, key.second, value.c_str());
}

//==============================================================================
// Reports of the recording layer, on the worker thread.
bool AudioBurnerDialog::OnContinueBurn()
{
    return ! threadShouldExit();
}

void AudioBurnerDialog::OnEraseProgress(double percent)
{
    const juce::MessageManagerLock lock(this);
    if (lock.lockWasGained())
        progress = percent / 100.0;
}

void AudioBurnerDialog::OnProgress(unsigned position, unsigned all)
{
    showProgress((double) position, (double) all);
}

void AudioBurnerDialog::OnProgress(uint64_t position, uint64_t all)
{
    showProgress((double) position, (double) all);
}

void AudioBurnerDialog::OnStatus(disckit::EAudioCDStatus status)
{
    setText(TranslateAudioCDStatus((int) status));
}

void AudioBurnerDialog::OnStatus(disckit::EDataDiscStatus status)
{
    setText(TranslateDataDiscStatus((int) status));
}

void AudioBurnerDialog::showProgress(double position, double all)
{
    const juce::MessageManagerLock lock(this);
    if (! lock.lockWasGained())
        return;
    progress = all > 0 ? position / all : 0.0;
    if (device != nullptr)
    {
        const int capacity = device->GetBufferCapacityBytes();
        bufferFill = capacity > 0 ? (double) device->GetBufferFillBytes() / capacity : 0.0;
        speedDisplay->setText(speedText(device->GetCurrentWriteSpeedKB(), device->GetMediaIsDVD()), false);
    }
    const double elapsed = (double) (juce::Time::getCurrentTime() - startTime).inMilliseconds();
    elapsedDisplay->setText(timeText(elapsed), false);
    remainingDisplay->setText(remainingText(progress, elapsed), false);
}

juce::String AudioBurnerDialog::TranslateAudioCDStatus(int status)
{
    switch (status)
    {
        case 0: return "Initializing...";
        case 1: return "Initializing audio decoder...";
        case 2: return "Initializing device...";
        case 3: return "Decoding audio...";
        case 4: return "Writing...";
        case 5: return "Writing lead-out...";
        default: return "unexpected status";
    }
}

juce::String AudioBurnerDialog::TranslateDataDiscStatus(int status)
{
    switch (status)
    {
        case 0: return "Building image header...";
        case 1: return "Writing image header...";
        case 2: return "Writing image...";
        case 3: return "Caching small files...";
        case 4: return "Caching network files...";
        case 5: return "Caching CDROM files...";
        case 6: return "Initializing and writing lead-in...";
        case 7: return "Writing...";
        case 8: return "Writing lead-out and flushing cache...";
        default: return "Unknown status...";
    }
}

juce::String AudioBurnerDialog::timeText(double milliseconds)
{
    const auto total = (juce::int64) (milliseconds / 1000.0);
    return juce::String::formatted("%02d:%02d:%02d", (int) ((total / 3600) % 24), (int) ((total / 60) % 60),
                                   (int) (total % 60));
}

juce::String AudioBurnerDialog::remainingText(double p, double elapsedMilliseconds)
{
    if (p > 0)
    {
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

juce::String AudioBurnerDialog::audioErrorText(disckit::IAudioCD* job, disckit::IDevice* recorder)
{
    return errorTextOf(job, recorder, disckit::ErrorAudioCDDevice);
}

juce::String AudioBurnerDialog::dataErrorText(disckit::IDataDisc* job, disckit::IDevice* recorder)
{
    return errorTextOf(job, recorder, disckit::ErrorDataDiscDevice);
}

void AudioBurnerDialog::checkAudioSuccess(disckit::IAudioCD* job, disckit::IDevice* recorder)
{
    const auto text = audioErrorText(job, recorder);
    if (text.isNotEmpty())
        error(text);
}

void AudioBurnerDialog::checkDataSuccess(disckit::IDataDisc* job, disckit::IDevice* recorder)
{
    const auto text = dataErrorText(job, recorder);
    if (text.isNotEmpty())
        error(text);
}

//==============================================================================
void AudioBurnerDialog::doErase()
{
    setText("Erasing. Please wait...");
    const int profile = device->GetMediaProfile();
    if (profile != 0x0A && profile != 0x13 && profile != 0x14)
    {
        error("Erasing is supported only for CD-RW and DVD-RW media.");
        return;
    }
    device->SetCallback13(this);
    const bool done = device->Erase13(quickErase ? disckit::EraseQuick : disckit::EraseFull);
    device->Refresh();
    if (! done)
        error("Erase failed.");
    else if (threadShouldExit())
        showBox(Prompter::Icon::warning, "Ready!", "User abort.");
}
