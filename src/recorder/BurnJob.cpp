/*
 * Runs a disc burn or an erase on a worker thread and reports back through messages posted to the
 * listener. startBurn and startErase store the action and its inputs, then begin clears the box,
 * sets the clock and starts the worker. The worker runs burnOrErase, which picks doBurn or
 * doErase, stores a Result in last, and resultArrived hands that to the listener. doBurn prepares
 * the audio job once (renders the WAV, loads plugins, sets SAO and the layout), attaches CD-TEXT,
 * writes the audio session, then writes an Enhanced CD's data session from a prepared ISO image.
 * The recording layer's callbacks feed the atomics and post status texts; only the first report of
 * a run becomes its box.
 */
#include "BurnJob.h"

#include "BurnLayout.h"
#include "BurnRenderer.h"
#include "KitErrorText.h"
#include "disckit/IAudioCD.h"
#include "disckit/IAudioInput.h"
#include "disckit/IAudioInputList.h"
#include "disckit/IAudioPluginList.h"
#include "disckit/ICDSession.h"
#include "disckit/ICDText.h"
#include "disckit/IDataDisc.h"
#include "disckit/IDevice.h"
#include "disckit/KitTypes.h"
#include "disckit/Library.h"
#include "model/ISOfile.h"

namespace
{
std::u16string toUTF16(const juce::String& text)
{
    // The characters are copied up to the terminator into the returned string, so it stays valid
    // after the temporary UTF-16 buffer of text is gone.
    return std::u16string(reinterpret_cast<const char16_t*>(text.toUTF16().getAddress()));
}
}

BurnJob::BurnJob(const juce::File& folder, Listener& l)
    : WorkerJob("Export in progress", {}, 0.0, Runs::again), tempFolder(folder), listener(l)
{
    // Gives the dither a defined state before any run; render resets it again at the start of each
    // rendering.
    resetDither(dither);
}

BurnJob::~BurnJob()
{
    // The worker never waits for the message thread, and the recording layer
    // asks OnContinueBurn between its blocks: it ends soon after being asked.
    // Messages still queued then find no job.
    stopWorker();
    // Released only after stopWorker, because the worker drives these jobs and they call back into
    // this object.
    audioCD.reset();
    dataDisc.reset();
    // Also deletes the WAV and ISO kept between runs.
    cleanTempFiles();
}

bool BurnJob::startBurn(BurnPlan newPlan, disckit::IDevice* recorder, int speed)
{
    // A start while a job runs, or without a recorder, is refused before any stored input is
    // touched.
    if (isRunning() || recorder == nullptr)
        return false;
    action = Action::burn;
    // The worker reads only this copy, never the project.
    plan = std::move(newPlan);
    device = recorder;
    // Zero means the recorder's maximum speed, chosen in doBurn.
    writeSpeed = speed;
    return begin();
}

bool BurnJob::startErase(disckit::IDevice* recorder, bool quick)
{
    if (isRunning() || recorder == nullptr)
        return false;
    action = Action::erase;
    device = recorder;
    quickErase = quick;
    return begin();
}

bool BurnJob::begin()
{
    // Cleared so that this run's first report becomes its box; report keeps only the first.
    box.reset();
    // doBurn restarts the clock when the write begins, so during a burn the elapsed time measures
    // the write itself.
    startMs = juce::Time::currentTimeMillis();
    return start();
}

void BurnJob::stop()
{
    // Only a request: the worker sees it in OnContinueBurn, in the renderer's polling between
    // blocks, and in the checks of doBurn.
    if (isRunning())
        requestStop();
}

double BurnJob::getElapsedMilliseconds() const
{
    // While no job runs this keeps growing from the last start.
    return (double) (juce::Time::currentTimeMillis() - startMs.load());
}

//==============================================================================
WorkerJob::Work BurnJob::makeWork()
{
    // The recording layer calls the job back on the worker: the destructor
    // stops the worker before anything of the job goes.
    return [this](Worker&) { return burnOrErase(); };
}

WorkerJob::Result BurnJob::burnOrErase()
{
    // The display numbers are zeroed at the start and again at the end, so the listener reads zero
    // once the job is over.
    progress = 0.0;
    bufferFill = 0.0;
    writeSpeedKB = 0;

    Result result;
    if (action == Action::burn)
    {
        if (doBurn())
        {
            result.outcome = Outcome::written;
            report(Prompter::Icon::info, "Test CD is ready!",
                   "Before proceeding to Step 3, Upload, please listen through the entire test CD carefully.");
        }
        else
        {
            // A failure that follows a stop request counts as stopped, even when the failing step
            // reported its own error.
            result.outcome = stopRequested() ? Outcome::stopped : Outcome::failed;
            // writingDisc goes up just before WriteDisc and stays up on failure, so any failure
            // from the audio write on, the data session included, marks the disc spoilt.
            result.discSpoilt = writingDisc.load();
        }
    }
    else
    {
        result.outcome = doErase() ? Outcome::erased : Outcome::eraseFailed;
    }
    writingDisc = false;
    progress = 0.0;
    bufferFill = 0.0;
    writeSpeedKB = 0;
    result.box = box;
    // Written on the worker; resultArrived reads it once the worker has ended.
    last = result;
    switch (result.outcome)
    {
        case Outcome::written:
        case Outcome::erased: return WorkerJob::Result::done();
        case Outcome::stopped: return WorkerJob::Result::stopped();
        case Outcome::failed:
        case Outcome::eraseFailed: break;
    }
    // Both failed outcomes pass on the box's message, or an empty text when no box was reported.
    return WorkerJob::Result::failed(result.box.has_value() ? result.box->message : juce::String());
}

void BurnJob::resultArrived()
{
    listener.burnFinished(last);
}

void BurnJob::report(Prompter::Icon icon, const juce::String& title, const juce::String& message)
{
    // The first report wins: for example an error following "User abort." is dropped.
    if (! box.has_value())
        box = Box { icon, title, message };
}

void BurnJob::setStatus(const juce::String& text)
{
    // The text is captured by value, and the worker posts without waiting.
    post([this, text] { listener.burnStatusChanged(text); });
}

void BurnJob::setProgress(double value)
{
    progress = value;
    // Coalesced: exchange returns the old flag, so a message is posted only when none is pending.
    // The message clears the flag before telling, so a later change posts again; a hundred
    // callbacks between two turns of the message thread give one message, which reads the latest
    // numbers.
    if (! displayPosted.exchange(true))
        post([this] {
            displayPosted = false;
            listener.burnProgressChanged();
        });
}

//==============================================================================
bool BurnJob::doBurn()
{
    // A. Preparation, once while it succeeds.
    if (! audioCD && ! prepareAudioCD())
        return false;

    // B. CD-TEXT.
    attachCDText();

    // C. The audio session. From here on the medium is written.
    audioCD->SetCloseDisc(plan.dataRows.isEmpty());
    // A write speed of 0 asks the device for its maximum.
    device->SetWriteSpeedKB(writeSpeed != 0 ? writeSpeed : device->GetMaxWriteSpeedKB());
    // Restarted so that the elapsed time counts from the start of the write.
    startMs = juce::Time::currentTimeMillis();
    // A stop asked for while Exit still saw no write going on must not be
    // met by a write that spoils the disc: checked after the flag is up.
    writingDisc = true;
    if (stopRequested())
    {
        writingDisc = false;
        report(Prompter::Icon::warning, "Ready!", "User abort.");
        return false;
    }
    // When KitErrorText gives no text, no box is reported here and the result's message stays
    // empty.
    if (! audioCD->WriteDisc())
    {
        const auto text = KitErrorText::forJob(audioCD.get(), device);
        if (text.isNotEmpty())
            error(text);
        return false;
    }

    // D. The data session of an Enhanced CD.
    if (stopRequested())
    {
        // The audio session is already written and writingDisc is still up, so this stop is
        // reported as a spoilt disc.
        error("User abort.");
        return false;
    }
    // The audio session was left open just for this case (SetCloseDisc false when there are data
    // rows).
    if (! plan.dataRows.isEmpty() && ! writeDataSession())
        return false;

    // Reached only after every session was written.
    device->Eject(true, true);
    return true;
}

bool BurnJob::prepareAudioCD()
{
    // Fails when any old "_temp*" file cannot be deleted; the cleanup also drops a kept data job
    // whose image it deletes.
    if (! cleanTempFiles())
    {
        error("Error deleting old temporary file(s).");
        return false;
    }
    audioCD.reset(disckit::Library::CreateAudioCD());
    setStatus("Writing temporary files");

    const auto wav = tempWavFile();
    // The renderer shares this job's dither state, so the state carries from one rendering to the
    // next until render resets it.
    BurnRenderer renderer(plan.rows, dither);
    renderer.onProgress = [this](double value) { setProgress(value); };
    renderer.shouldStop = [this] { return stopRequested(); };
    renderer.ditherType = ditherType;
    renderer.noiseShaping = noiseShaping;
    renderer.wordLength = wordLength;
    const auto result = renderer.render(wav);

    // The WAV becomes the job's input only when rendering finished; stopped or failed rendering
    // drops the job below.
    if (result == JobOutcome::done)
    {
        KitRef<disckit::IAudioInput> input(disckit::Library::CreateAudioInput());
        input->SetFilePath(toUTF16(wav.getFullPathName()).c_str());
        audioCD->GetAudioInputs()->Add(input.get());
    }

    // -1 shows "busy" while the plugins and the recorder are set up.
    setProgress(-1.0);
    // Every failure from here on drops the job and its WAV: the next run
    // prepares again from the beginning.
    const auto failPreparation = [this](const juce::String& title, const juce::String& message) {
        audioCD.reset();
        cleanTempFiles();
        report(Prompter::Icon::warning, title, message);
        return false;
    };
    // A stop that came after rendering finished is also reported as a user abort.
    if (result == JobOutcome::stopped || stopRequested())
        return failPreparation("Ready!", "User abort.");
    // File creation and write errors get the generic text; any other failure shows the renderer's
    // own message.
    if (result == JobOutcome::failed)
        return failPreparation("Error!", renderer.createFailed ? juce::String("Error creating temporary file(s).")
                                                               : renderer.errorText);

    auto* plugins = audioCD->GetAudioPlugins();
    if (plugins == nullptr || ! plugins->LoadConfiguration())
        return failPreparation("Error!", "One or more of the default plugins cannot be loaded.");

    audioCD->SetDevice(device);
    audioCD->SetDecodeToTempFiles(false);
    audioCD->SetSimulateBurn(false);
    // Routes the audio job's progress, status and continue queries to this object.
    audioCD->SetCallback(this);
    if (! audioCD->SetWriteMethod(disckit::WriteMethodSAO))
        return failPreparation("Error!", "SAO recording mode not supported by drive.");

    // The layout comes from the plan of the run that prepares the job.
    auto layout = BurnLayout::createAudioSession(plan);
    audioCD->SetSessionLayout(layout.get());
    return true;
}

void BurnJob::attachCDText()
{
    // Without recorder support or CD-TEXT in the plan, any object left on the kept audio job by an
    // earlier run is cleared.
    if (! device->GetCDTextSupport() || ! plan.writeCDText)
    {
        audioCD->SetCDTextObject(nullptr);
        return;
    }
    KitRef<disckit::ICDText> text(disckit::Library::CreateCDText());
    BurnLayout::setCDText(*text.get(), plan);
    audioCD->SetCDTextObject(text.get());
}

bool BurnJob::writeDataSession()
{
    // The data job is made once; an empty dataImagePath makes the image first.
    if (! dataDisc)
    {
        // prepareDataImage succeeds without an image when no index-1 row exists; the check below
        // then reports it as not found.
        if (dataImagePath.isEmpty() && ! prepareDataImage())
            return false;

        dataDisc.reset(disckit::Library::CreateDataDisc());
        dataDisc->SetDevice(device);
        dataDisc->SetSimulateBurn(false);
        dataDisc->SetCloseDisc(true);
        dataDisc->SetCallback14(this);
        // The session start address is taken once, when the data job is created.
        dataDisc->SetSessionStartAddress(device->GetNewSessionStartAddress());
        if (! dataDisc->SetWriteMethod(disckit::WriteMethodTAO))
        {
            error("TAO recording mode not supported by drive.");
            // Dropped so that the next run creates and configures it again.
            dataDisc.reset();
            return false;
        }
    }

    // The image kept from an earlier run may have been deleted since.
    if (dataImagePath.isEmpty() || ! juce::File(dataImagePath).existsAsFile())
    {
        error("Image file for data session not found.");
        return false;
    }
    if (! dataDisc->WriteImageToDisc(toUTF16(dataImagePath).c_str(), false))
    {
        const auto text = KitErrorText::forJob(dataDisc.get(), device);
        if (text.isNotEmpty())
            error(text);
        return false;
    }
    return true;
}

bool BurnJob::prepareDataImage()
{
    // Only the first row with index 1 supplies the data image.
    IndexItemPtr isoRow;
    for (const auto& row : plan.dataRows)
        if (row->index == 1)
        {
            isoRow = row;
            break;
        }
    if (isoRow == nullptr)
        return true;  // no image: reported as not found

    // Track 3, for example, gives "_tempiso03_data.iso".
    const auto target = tempIsoFile(isoRow->track);
    setStatus("Writing " + target.getFileName() + "...");
    setProgress(-1.0);
    target.deleteFile();

    ISOfile source(isoRow->getFile().getFullPathName());
    // The source offset is the row's frame count times 2048 bytes: 10 frames start the copy at
    // byte 20480.
    if (! source.writeISO(target.getFullPathName(), (juce::int64) isoRow->fileOffset.getTimeInFrames() * 2048))
    {
        target.deleteFile();
        error(source.getLastError());
        return false;
    }

    // The image's addresses must point where the new session starts.
    ISOfile image(target.getFullPathName());
    // The offset the copied image was authored for.
    const juce::int64 authored = image.getISOoffset();
    // A negative address means the medium cannot take another session.
    const int nextAddress = device->GetNewSessionStartAddress();
    if (nextAddress < 0)
    {
        target.deleteFile();
        error("The disc in the recorder cannot take the data session.");
        return false;
    }
    const juce::int64 start = (juce::int64) nextAddress * 2048;
    // Equal offsets leave the image as is; otherwise authored minus start goes to modifyISOoffset,
    // e.g. authored 0 and address 1000 pass 0 − 2,048,000.
    if (authored != start && ! image.modifyISOoffset(authored - start))
    {
        target.deleteFile();
        error(image.getLastError());
        return false;
    }
    // Set only on success; cleanTempFiles clears it when it deletes this file.
    dataImagePath = target.getFullPathName();
    return true;
}

bool BurnJob::doErase()
{
    setStatus("Erasing. Please wait...");
    const int profile = device->GetMediaProfile();
    // Only these three media profiles are accepted; any other gets the CD-RW and DVD-RW message.
    if (profile != 0x0A && profile != 0x13 && profile != 0x14)
    {
        error("Erasing is supported only for CD-RW and DVD-RW media.");
        return false;
    }
    // The callback is set only around the erase, so OnEraseProgress reaches this job only while it
    // erases.
    device->SetCallback13(this);
    const bool done = device->Erase13(quickErase ? disckit::EraseQuick : disckit::EraseFull);
    device->SetCallback13(nullptr);
    // The device is refreshed whether or not the erase succeeded.
    device->Refresh();
    if (! done)
        error("Erase failed.");
    else if (stopRequested())
        report(Prompter::Icon::warning, "Ready!", "User abort.");
    return done;
}

//==============================================================================
juce::File BurnJob::tempWavFile() const
{
    return tempFolder.getChildFile("_tempaudio.wav");
}

juce::File BurnJob::tempIsoFile(int track) const
{
    return tempFolder.getChildFile("_tempiso" + juce::String::formatted("%02d", track) + "_data.iso");
}

bool BurnJob::cleanTempFiles()
{
    // Without a folder there is nothing to delete, which counts as success.
    if (tempFolder == juce::File() || ! tempFolder.isDirectory())
        return true;
    // Non-recursive; "_temp*" matches both the WAV and the ISO names.
    const auto files = tempFolder.findChildFiles(juce::File::findFiles, false, "_temp*",
                                                 juce::File::FollowSymlinks::no);
    if (files.isEmpty())
        return true;
    setStatus("Deleting temporary files");
    for (const auto& f : files)
    {
        // Stops at the first file that stays, leaving the rest in place.
        if (! f.deleteFile())
            return false;
        // A data image that is gone must be made again by the next run.
        if (dataImagePath.isNotEmpty() && f == juce::File(dataImagePath))
        {
            dataImagePath = {};
            dataDisc.reset();
        }
    }
    return true;
}

//==============================================================================
// Reports of the recording layer, on the worker thread.
bool BurnJob::OnContinueBurn()
{
    // Returning false asks the recording layer to abandon its write.
    return ! stopRequested();
}

void BurnJob::OnEraseProgress(double percent)
{
    // The layer reports 0 to 100; 50 becomes 0.5.
    setProgress(percent / 100.0);
}

void BurnJob::OnProgress(unsigned position, unsigned all)
{
    showProgress((double) position, (double) all);
}

void BurnJob::OnProgress(uint64_t position, uint64_t all)
{
    showProgress((double) position, (double) all);
}

void BurnJob::OnStatus(disckit::EAudioCDStatus status)
{
    setStatus(translateAudioCDStatus((int) status));
}

void BurnJob::OnStatus(disckit::EDataDiscStatus status)
{
    setStatus(translateDataDiscStatus((int) status));
}

void BurnJob::showProgress(double position, double all)
{
    if (device != nullptr)
    {
        const int capacity = device->GetBufferCapacityBytes();
        // A capacity of zero gives 0 instead of a division; 2 MiB filled out of 4 MiB gives 0.5.
        bufferFill = capacity > 0 ? (double) device->GetBufferFillBytes() / capacity : 0.0;
        writeSpeedKB = device->GetCurrentWriteSpeedKB();
        mediumIsDVD = device->GetMediaIsDVD();
    }
    // A total of zero shows 0 rather than dividing.
    setProgress(all > 0 ? position / all : 0.0);
}

juce::String BurnJob::translateAudioCDStatus(int status)
{
    // The enum values arrive as ints; any value outside the listed cases gets the fallback text.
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

juce::String BurnJob::translateDataDiscStatus(int status)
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
