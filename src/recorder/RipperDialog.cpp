#include "RipperDialog.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "RipperDialogWindow.h"
#include "WavFileWriter.h"
#include "app/Prompter.h"
#include "disckit/ICDIndexList.h"
#include "disckit/ICDSession.h"
#include "disckit/ICDText.h"
#include "disckit/ICDTrack.h"
#include "disckit/ICDTrackList.h"
#include "disckit/IDevice.h"
#include "disckit/IDeviceEnum.h"
#include "disckit/IEngine.h"
#include "disckit/KitTypes.h"
#include "disckit/Library.h"
#include "disckit/ReadBuffer.h"

namespace
{
constexpr int readBlocks = 26;
constexpr int maxTextChars = 160;

// Runs f on the message thread and waits for it; boxes of the worker go
// there, where the dialog's modal loop shows them.
void onMessageThread(const std::function<void()>& f)
{
    auto* mm = juce::MessageManager::getInstance();
    if (mm->isThisTheMessageThread())
    {
        f();
        return;
    }
    mm->callFunctionOnMessageThread(
        [](void* data) -> void* {
            (*static_cast<const std::function<void()>*>(data))();
            return nullptr;
        },
        const_cast<std::function<void()>*>(&f));
}

juce::String fromUTF16(const char16_t* text)
{
    if (text == nullptr)
        return {};
    return juce::String(juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(text)));
}

juce::String hms(double seconds)
{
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

// One track of a layout as the job uses it.
struct TrackInfo
{
    int start = 0, index1 = 0, end = 0;   // end exclusive
    std::vector<int> offsets;             // index points 2.. from index 1
    juce::String isrc;
};
}

RipperDialog::RipperDialog(CDItem* cd, juce::String f)
    : juce::Thread("Import in progress"), project(cd), folder(std::move(f))
{
    addAndMakeVisible(deviceLabel);
    styleLabel(deviceLabel, "Device");
    addAndMakeVisible(deviceList);
    deviceList.setEditableText(false);
    deviceList.setJustificationType(juce::Justification::centredLeft);
    deviceList.setTextWhenNothingSelected({});
    deviceList.setTextWhenNoChoicesAvailable("(no choices)");
    deviceList.addListener(this);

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

    progressBar.setEnabled(false);
    deviceList.setEnabled(false);
    startButton.setEnabled(false);
    ejectButton.setEnabled(false);
    closeButton.setEnabled(false);

    engine = disckit::Library::CreateEngine();
    if (engine == nullptr || ! engine->Initialize())
    {
        if (engine != nullptr)
            engine->Release();
        engine = nullptr;
        Prompter::get().error("Unable to initialize CD writing engine.");
        return;
    }

    if (auto* devices = engine->GetDevices())
    {
        if (devices->GetCount() == 0)
            Prompter::get().error("No CD/DVD/BD devices are available.");
        for (int j = 0; j < devices->GetCount(); ++j)
        {
            auto* d = devices->GetItem(j, false);
            if (d == nullptr)
                continue;
            if (d->GetReadPossible())
            {
                char16_t description[512] = {};
                d->GetDescription(description, 512);
                deviceList.addItem("(" + juce::String::charToString((juce::juce_wchar) (unsigned char) d->GetDriveLetter())
                                       + ":) - " + fromUTF16(description),
                                   j + 1);
            }
            d->Release();
        }
        devices->Release();
    }

    readSpeed = 0;
    if (deviceList.getNumItems() > 0)
    {
        deviceList.setSelectedItemIndex(0, juce::dontSendNotification);
        selectDevice(deviceList.getSelectedId() - 1);
        UpdateDeviceInformation();
        startTimer(5000);
    }

    addChangeListener(this);
    ripSucceeded = false;
}

RipperDialog::~RipperDialog()
{
    stopTimer();
    stopThread(-1);
    if (device != nullptr)
        device->Release();
    device = nullptr;
    if (engine != nullptr)
    {
        engine->Shutdown();
        engine->Release();
    }
    engine = nullptr;
    removeChangeListener(this);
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
    if (engine == nullptr)
        return;
    auto* devices = engine->GetDevices();
    disckit::IDevice* d = devices != nullptr ? devices->GetItem(index, false) : nullptr;
    if (d == nullptr)
        setText("Invalid device index", false);
    device = d;
    if (devices != nullptr)
        devices->Release();
}

void RipperDialog::UpdateDeviceInformation()
{
    const juce::ScopedTryLock held(lock);
    if (! held.isLocked() || device == nullptr)
        return;

    device->Refresh();
    const bool ready = device->GetMediumReady() == 0;
    const bool cd = ready && device->GetMediaIsCD();
    const int blank = ready ? device->GetMediaIsBlank() : -1;
    if (! ready)
    {
        setText("No disc", false);
    }
    else
    {
        const auto freeBlocks = device->GetMediaFreeSpace();
        if (! cd)
            setText("Wrong mediatype, insert a CD", false);
        else if (freeBlocks > 0 && blank == 1)
            setText(juce::String::formatted("%d min free (a blank disc)", (int) (freeBlocks / 4500)), false);
        else
            setText("Disc contains data", false);
        if (readSpeed == 0)
            readSpeed = device->GetMaxReadSpeedKB();
    }

    progressBar.setEnabled(true);
    deviceList.setEnabled(true);
    exitButton.setEnabled(true);
    ejectButton.setEnabled(true);
    closeButton.setEnabled(true);
    startButton.setEnabled(ready && cd && blank == 0);
}

void RipperDialog::comboBoxChanged(juce::ComboBox* box)
{
    if (box != &deviceList)
        return;
    const juce::ScopedLock held(lock);
    if (device != nullptr)
        device->Release();
    device = nullptr;
    selectDevice(deviceList.getSelectedId() - 1);
    readSpeed = 0;
}

void RipperDialog::buttonClicked(juce::Button* button)
{
    const juce::ScopedLock held(lock);
    if (button == &startButton)
    {
        idle = false;
        startThread();
    }
    else if (button == &exitButton)
    {
        if (idle)
        {
            if (auto* window = findParentComponentOfClass<RipperDialogWindow>())
                window->setVisible(false);
        }
        else if (isThreadRunning())
        {
            signalThreadShouldExit();
        }
    }
    else if (button == &ejectButton)
    {
        if (device != nullptr)
            device->Eject(true, true);
    }
    else if (button == &closeButton)
    {
        if (device != nullptr)
            device->Eject(false, true);
    }
}

void RipperDialog::timerCallback()
{
    UpdateDeviceInformation();
}

void RipperDialog::run()
{
    progress = 0.0;
    {
        const juce::MessageManagerLock mml;
        stopTimer();
        progressBar.setEnabled(false);
        deviceList.setEnabled(false);
        startButton.setEnabled(false);
        ejectButton.setEnabled(false);
        closeButton.setEnabled(false);
    }
    if (device != nullptr)
        doRip();
    {
        const juce::MessageManagerLock mml;
        startTimer(5000);
    }
    progress = 0.0;
    idle = true;
    sendChangeMessage();
}

void RipperDialog::changeListenerCallback(juce::ChangeBroadcaster*)
{
    waitForThreadToExit(100);
    if (idle)
        if (auto* window = findParentComponentOfClass<RipperDialogWindow>())
            window->setVisible(false);
}

void RipperDialog::setText(juce::String text, bool)
{
    const juce::MessageManagerLock mml;
    statusEditor.setText(text, false);
}

void RipperDialog::updateTimeDisplays()
{
    const double elapsed = (juce::Time::getCurrentTime() - startTime).inSeconds();
    const double p = progress;
    double remaining = 0.0;
    if (p > 0.0)
        remaining = elapsed * (1.0 - p) / p;
    const juce::String elapsedText = hms(elapsed);
    const juce::String remainingText = p > 0.0 && remaining < 36000.0 ? hms(remaining) : juce::String("00:00:00");
    // The texts change once a second; the message thread is asked only then.
    if (elapsedText == shownElapsed && remainingText == shownRemaining)
        return;
    shownElapsed = elapsedText;
    shownRemaining = remainingText;
    const juce::MessageManagerLock mml;
    elapsedDisplay.setText(elapsedText, false);
    remainingDisplay.setText(remainingText, false);
}

void RipperDialog::OnRead(int first, int last, int current, unsigned)
{
    progress = last > first ? juce::jmax(0.0, (double) (current - first) / (double) (last - first)) : 0.0;
    updateTimeDisplays();
}

bool RipperDialog::OnContinueReading()
{
    return ! threadShouldExit();
}

void RipperDialog::showBox(bool error, const juce::String& title, const juce::String& message)
{
    onMessageThread([&] {
        Prompter::get().inform(error ? Prompter::Icon::warning : Prompter::Icon::info, title, message);
    });
}

juce::String RipperDialog::replaceInvalidChars(juce::String text)
{
    juce::String out;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const juce::juce_wchar c = p.getAndAdvance();
        if ((c >= 32 && c <= 126) || (c >= 160 && c <= 255))
        {
            out += juce::String::charToString(c);
        }
        else
        {
            out += "?";
            replacedChars = true;
        }
    }
    return out;
}

void RipperDialog::checkSuccess(disckit::IDevice* reader)
{
    if (reader == nullptr)
        return;
    const int error = reader->GetLastError();
    if (error == 0)
        return;
    juce::String message;
    if (error == disckit::ErrorSystem)
        message = juce::String::formatted("System Error: 0x%06x", (unsigned) reader->GetLastSystemError());
    else
        message = "Device error:\n" + fromUTF16(reader->GetErrorMessage(error));
    showBox(true, "Error!", message);
}

void RipperDialog::failureEnd()
{
    checkSuccess(device);
    project->reset();
    project->language = 0;
}

void RipperDialog::doRip()
{
    using namespace disckit;

    setText("Reading TOC...", false);
    replacedChars = false;
    startTime = juce::Time::getCurrentTime();
    device->SetCallback(this);
    device->SetReadSpeedKB(readSpeed != 0 ? readSpeed : device->GetMaxReadSpeedKB());

    unsigned char info[16] = {};
    if (! device->ReadSessionInfo(info))
    {
        showBox(true, "Error!", "Could not read session info.");
        failureEnd();
        return;
    }
    const int sessions = info[3];
    if (sessions == 0)
    {
        showBox(true, "Error!", "No session found on the disc.");
        return;
    }
    if (sessions >= 3)
    {
        showBox(true, "Error!", "Disc contains more than 2 sessions.");
        return;
    }

    ICDSession* layout = nullptr;
    const bool haveLayout = device->ReadCDSessionLayout(&layout, info[2], true, false, 600);
    if (threadShouldExit())
    {
        if (layout != nullptr)
            layout->Release();
        showBox(false, "Ready!", "User abort.");
        return;
    }
    if (! haveLayout || layout == nullptr)
    {
        showBox(true, "Error!", "Could not read session layout.");
        failureEnd();
        return;
    }
    if (layout->GetSessionType() != SessionTypeAudio)
    {
        layout->Release();
        showBox(true, "Error!", "No audio session.");
        return;
    }

    // The MCN: digits only count; all zeros is no MCN.
    {
        const juce::String mcn = juce::String(layout->GetMCN()).trim().substring(0, 13);
        project->mcn = mcn.containsOnly("0123456789") && mcn.getLargeIntValue() != 0 ? mcn : juce::String();
    }

    bool ok = true;
    juce::String layoutProblem;
    std::vector<TrackInfo> tracks;
    const int leadOut = layout->GetLeadOut();
    auto* list = layout->GetTracks();
    const int count = list != nullptr ? list->GetCount() : 0;
    for (int j = 0; j < count && ok && ! threadShouldExit(); ++j)
    {
        ICDTrack* track = list->GetItem(j);
        if (track == nullptr)
        {
            showBox(true, "Error!", "Could not read track information.");
            ok = false;
            break;
        }
        if (j == 0)
            track->SetStart(0);
        if (track->GetIndex1Start() == 1)
            track->SetIndex1Start(0);

        TrackInfo t;
        t.start = track->GetStart();
        t.index1 = track->GetIndex1Start();
        t.end = track->GetIndex1End() + 1;
        // Codes from the disc: upper case, trimmed, at most 12 characters.
        t.isrc = juce::String(track->GetISRC()).toUpperCase().trim().substring(0, 12);
        if (t.isrc == "000000000000")
            t.isrc.clear();
        if (auto* indexes = track->GetIndexes())
            for (int k = 0; k < indexes->GetCount(); ++k)
                t.offsets.push_back(indexes->GetItem(k));
        track->Release();

        // A layout the rows cannot stand for is refused before any row is made.
        const int number = j + 1;
        if (t.index1 < t.start || t.index1 >= t.end)
            layoutProblem = juce::String::formatted("Track %d has no index 1 inside the track.", number);
        else if (j > 0 && t.start < tracks.back().end)
            layoutProblem = juce::String::formatted("Track %d overlaps track %d.", number, number - 1);
        else if (j > 0 && t.start > tracks.back().end)
            layoutProblem = juce::String::formatted("Track %d does not start where track %d ends.", number, number - 1);
        else if (leadOut >= 0 && t.end > leadOut)
            layoutProblem = juce::String::formatted("Track %d ends past the lead-out of the disc.", number);
        else
            for (size_t k = 0; k < t.offsets.size() && layoutProblem.isEmpty(); ++k)
                if (t.offsets[k] <= (k == 0 ? 0 : t.offsets[k - 1]) || t.index1 + t.offsets[k] >= t.end)
                    layoutProblem = juce::String::formatted("Index point %d of track %d lies outside the track.",
                                                            (int) k + 2, number);
        if (layoutProblem.isNotEmpty())
        {
            ok = false;
            break;
        }
        tracks.push_back(std::move(t));
    }
    layout->Release();
    layout = nullptr;

    if (layoutProblem.isNotEmpty())
    {
        showBox(true, "Error!", "The disc's track list cannot be copied. " + layoutProblem);
        failureEnd();
        return;
    }

    // One row per pause, track start and index point.
    for (size_t j = 0; j < tracks.size() && ok; ++j)
    {
        const auto& t = tracks[j];
        auto makeRow = [&](int index, int offset, int length) {
            auto row = makeIndexItem();
            row->track = (int) j + 1;
            row->index = index;
            row->indexOffset = 0;
            row->fileOffset = CDDuration(offset);
            row->length = CDDuration(length);
            row->fileDir = folder;
            row->fileName = fileName;
            return row;
        };
        const bool pause = t.start != t.index1;
        if (pause)
        {
            auto row = makeRow(0, t.start, t.index1 - t.start);
            row->isrc = t.isrc;
            project->items.add(row);
        }
        auto row = makeRow(1, t.index1, 0);
        if (! pause)
            row->isrc = t.isrc;
        int previous = 0;
        for (size_t k = 0; k < t.offsets.size(); ++k)
        {
            row->length = CDDuration(t.offsets[k] - previous);
            project->items.add(row);
            previous = t.offsets[k];
            row = makeRow((int) k + 2, t.index1 + t.offsets[k], 0);
        }
        row->length = CDDuration(t.end - row->fileOffset.getTimeInFrames());
        project->items.add(row);
    }

    if (! project->items.isEmpty())
    {
        project->pregapItem->isrc = project->items.getFirst()->isrc;
        project->items.getFirst()->isrc.clear();
    }

    // The audio of the whole session, one CD frame per block.
    const juce::File wavFile = juce::File(folder).getChildFile(fileName);
    std::unique_ptr<WavFileWriter> writer;
    bool stopped = threadShouldExit();
    if (ok && ! stopped)
    {
        writer = std::make_unique<WavFileWriter>(wavFile);
        if (! writer->openedOk())
        {
            showBox(true, "Error!", "Error creating file.");
            ok = false;
        }
    }

    if (ok && ! stopped)
    {
        setText(sessions == 2 ? "Reading audio session..." : "Reading audio...", false);
        progress = 0.0;
        startTime = juce::Time::getCurrentTime();

        ReadBuffer* record = device->ReadCreateBuffer11(blockBytes, readBlocks);
        const int end = tracks.empty() ? 0 : tracks.back().end;
        int first = 0;
        if (record == nullptr)
        {
            showBox(true, "Error!", "Reading CD audio failed.");
            ok = false;
        }
        while (ok && first < end)
        {
            const int blocks = juce::jmin(readBlocks, end - first);
            record->firstAddress = first;
            record->blocks = blocks;
            if (! device->ReadAudioBlocks(record))
            {
                // Where the drive gave up: never a block of silence passed
                // off as the disc's audio.
                const int failed = first + juce::jlimit(0, blocks - 1, (int) record->blocks);
                showBox(true, "Error!",
                        "Reading CD audio failed.\n\nBlock " + juce::String(failed) + " ("
                            + CDDuration(failed).toString() + ") could not be read.");
                ok = false;
                break;
            }
            if (threadShouldExit())
            {
                stopped = true;
                break;
            }
            const int got = record->blockSize > 0 ? record->bytesRead / record->blockSize : 0;
            if (got <= 0 || got > blocks)
            {
                showBox(true, "Error!", "Reading CD audio failed.");
                ok = false;
                break;
            }
            // CD-DA blocks are the WAV's own sample layout: they go in unchanged.
            if (! writer->write(record->data(), (size_t) got * blockBytes))
            {
                showBox(true, "Error!", "Error writing file.");
                ok = false;
                break;
            }
            first += got;
            progress = (double) first / (double) end;
            updateTimeDisplays();
        }
        if (record != nullptr)
            device->ReadDestroyBuffer11(record);
    }

    // CD-TEXT: disc and track titles and performers.
    if (ok && ! stopped && ! threadShouldExit() && device->GetCDTextSupport())
    {
        setText("Reading CD Text...", false);
        ICDText* text = nullptr;
        if (! device->ReadCDText(&text) || text == nullptr)
        {
            showBox(true, "Warning!", "No CD-Text on the disk or CD-Text unaware drive.");
        }
        else
        {
            auto item = [&](int type, int track) {
                return replaceInvalidChars(fromUTF16(text->GetItem(type, track))).substring(0, maxTextChars);
            };
            text->SetCodePage(1);
            project->language = juce::jlimit(0, 127, text->GetLanguage());
            project->discPerformer = item(CDTextPerformer, 0);
            project->discTitle = item(CDTextTitle, 0);
            project->discSongwriter = project->discComposer = project->discArranger = project->discMessage =
                project->discID = {};
            project->genre = 0;
            int c = 1;
            for (auto& row : project->items)
            {
                if (row->index != 1 || row->track != c)
                    continue;
                row->performer = item(CDTextPerformer, c);
                row->title = item(CDTextTitle, c);
                row->songwriter = row->composer = row->arranger = row->message = {};
                ++c;
            }
            text->Release();
            if (replacedChars)
                showBox(true, "Warning!",
                        "Non ISO 8859-1 character(s) found in CD text! They will be replaced by a question mark (?).");
        }
    }

    if (writer != nullptr && ! writer->finish() && ok && ! stopped)
    {
        showBox(true, "Error!", "Error writing file.");
        ok = false;
    }
    writer.reset();

    if (threadShouldExit())
        stopped = true;
    if (! ok)
    {
        failureEnd();
        wavFile.deleteFile();  // no half copy stays behind
    }
    else if (! stopped)
        ripSucceeded = true;
    else
        showBox(false, "Ready!", "User abort.");
}
