/*
 * Reads the audio session of the disc in a reader into a WAV file of the job's own, and builds its
 * rows and disc fields in a private CDItem. copy() runs the steps in order: session info, the
 * layout (each track checked by CopyLayout before any row is made), the rows, the audio in blocks
 * written unchanged, then CD-TEXT. Every path through copy() ends in end(), which stores the
 * outcome before the phase, so a thread that sees Phase::ended also finds the outcome and boxes.
 * Progress comes from the read loop and from the reader's OnRead callback. handOver later moves
 * the file and rows into the open project on the message thread.
 */
#include "CopyJob.h"

#include <cstdio>

#include "CopyLayout.h"
#include "KitErrorText.h"
#include "WavFileWriter.h"
#include "disckit/ICDIndexList.h"
#include "disckit/ICDSession.h"
#include "disckit/ICDText.h"
#include "disckit/ICDTrack.h"
#include "disckit/ICDTrackList.h"
#include "disckit/KitTypes.h"
#include "model/CDItem.h"
#include "model/CDTextFields.h"

namespace
{
// At most this many frames are asked for per read; the last request takes only what is left before
// audioEnd.
constexpr int readBlocks = 26;
// Each CD-TEXT field is cut to this many characters after its characters outside ISO 8859-1 have
// been replaced.
constexpr int maxTextChars = 160;
}

// A null device leaves reader empty, and copy() then ends as refused without reading.
CopyJob::CopyJob(disckit::IDevice* device, const juce::File& f, int readSpeedKB)
    : WorkerJob("Import in progress"), folder(f), readSpeed(readSpeedKB), copied(std::make_unique<CDItem>())
{
    if (device != nullptr)
        device->AddRef();
    reader.reset(device);
    copied->reset();
}

CopyJob::~CopyJob()
{
    // The worker reads into the job's own members: it goes first, and the
    // messages still queued find no job.
    stopWorker();
    // After a hand-over the copy file has been renamed to audio.wav, so it must not be deleted
    // here.
    if (! handedOver)
        copyFile().deleteFile();
    // The rows and texts of a copy not handed over go with the job.
    copied.reset();
}

juce::File CopyJob::audioFile() const
{
    return folder.getChildFile(fileName);
}

juce::File CopyJob::copyFile() const
{
    return folder.getChildFile("audio-copy.wav");
}

void CopyJob::start()
{
    // notify makes setPhase post onChange; runHere clears it, so a run on the caller's thread
    // posts nothing.
    notify = true;
    WorkerJob::start();
}

void CopyJob::runHere()
{
    notify = false;
    copy();
}

void CopyJob::stop()
{
    requestStop();
}

WorkerJob::Work CopyJob::makeWork()
{
    // Both refused and failed become a failed worker result; the boxes tell them apart.
    return [this](Worker&) {
        copy();
        switch (outcome.load())
        {
            case Outcome::succeeded: return Result::done();
            case Outcome::stopped: return Result::stopped();
            default: return Result::failed({});
        }
    };
}

void CopyJob::resultArrived()
{
    if (onChange)
        onChange();
}

void CopyJob::changed()
{
    post([this] {
        if (onChange)
            onChange();
    });
}

void CopyJob::setPhase(Phase p)
{
    // Progress and start time are reset before the phase is stored, so the new phase is never
    // shown with the old phase's progress.
    progress = 0.0;
    phaseStartMs = juce::Time::currentTimeMillis();
    phase = p;
    if (notify)
        changed();
}

CopyJob::Outcome CopyJob::getOutcome() const
{
    return hasEnded() ? outcome.load() : Outcome::none;
}

const std::vector<CopyJob::Box>& CopyJob::getBoxes() const
{
    // Until the end the worker may still append boxes, so other threads get an empty list instead
    // of the vector being filled.
    static const std::vector<Box> none;
    return hasEnded() ? boxes : none;
}

bool CopyJob::hasCopy() const
{
    const auto o = getOutcome();
    // A stopped copy counts only if trimRows left rows; handedOver keeps a second hand-over from
    // moving the file again.
    return ! handedOver && (o == Outcome::succeeded || o == Outcome::stopped) && ! copied->items.isEmpty();
}

bool CopyJob::handOver(CDItem& project, const std::function<void()>& emptyProject, juce::String& problem)
{
    if (! hasCopy())
        return false;
    // rename() replaces the old file in one step: either the rows find the
    // old audio or the new one, never none.
    if (std::rename(copyFile().getFullPathName().toRawUTF8(), audioFile().getFullPathName().toRawUTF8()) != 0)
    {
        problem = "The copied audio could not be put in place as " + audioFile().getFullPathName() + ".";
        return false;
    }
    handedOver = true;
    if (emptyProject)
        emptyProject();
    for (const auto& field : CDTextFields::all())
        field.set(project, field.get(*copied));
    project.discID = copied->discID;
    project.genre = copied->genre;
    project.language = copied->language;
    project.mcn = copied->mcn;
    project.pregapItem->isrc = copied->pregapItem->isrc;
    // Moving the rows and then clearing them leaves the copy with none.
    project.items.addArray(copied->items);
    copied->items.clear();
    return true;
}

juce::String CopyJob::replaceInvalidChars(const juce::String& text, bool& replaced)
{
    juce::String out;
    // Each code point is tested on its own: in "Café\n", é (233) stays and the newline (10)
    // becomes "?", setting replaced. replaced is only ever set here, so the caller clears it
    // first.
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
            replaced = true;
        }
    }
    return out;
}

void CopyJob::OnRead(int first, int last, int current, unsigned)
{
    // For first 0, last 100 and current 25 progress is 0.25; a current before first gives 0, and
    // an empty range gives 0.
    progress = last > first ? juce::jmax(0.0, (double) (current - first) / (double) (last - first)) : 0.0;
}

bool CopyJob::OnContinueReading()
{
    // The reader asks this during long reads; a stop request makes it answer false.
    return ! stopRequested();
}

void CopyJob::box(Prompter::Icon icon, const juce::String& title, const juce::String& message)
{
    boxes.push_back({ icon, title, message });
}

void CopyJob::checkSuccess()
{
    // Adds the reader's own error text as a box only when it has one; end() calls this only for a
    // failed copy.
    const auto text = KitErrorText::forDevice(reader.get());
    if (text.isNotEmpty())
        error(text);
}

void CopyJob::end(Outcome o, int framesWritten)
{
    // Detached first, so OnRead no longer writes progress once the job has ended.
    if (reader)
        reader->SetCallback(nullptr);
    if (o == Outcome::failed)
        checkSuccess();
    if (o == Outcome::stopped)
    {
        box(Prompter::Icon::info, "Ready!", "User abort.");
        // The rows keep only the audio that was written.
        CopyLayout::trimRows(*copied, framesWritten);
    }
    // A copy left with no rows is also dropped: for example, a layout with no tracks succeeds with
    // nothing to keep.
    if (o == Outcome::failed || o == Outcome::refused || copied->items.isEmpty())
    {
        copied->reset();
        copyFile().deleteFile();  // no half copy stays behind
    }
    outcome = o;
    progress = 0.0;
    phase = Phase::ended;  // last: the message thread reads the rest after it
}

void CopyJob::copy()
{
    using namespace disckit;

    if (! reader)
    {
        end(Outcome::refused, 0);
        return;
    }
    replacedChars = false;
    setPhase(Phase::readingTOC);
    reader->SetCallback(this);
    // readSpeed 0 uses the reader's highest read speed.
    reader->SetReadSpeedKB(readSpeed != 0 ? readSpeed : reader->GetMaxReadSpeedKB());

    // Byte 3 is read as the number of sessions, and byte 2 is passed on as the session whose
    // layout is read.
    unsigned char info[16] = {};
    if (! reader->ReadSessionInfo(info))
    {
        error("Could not read session info.");
        end(Outcome::failed, 0);
        return;
    }
    const int sessionCount = info[3];
    if (sessionCount == 0)
    {
        error("No session found on the disc.");
        end(Outcome::refused, 0);
        return;
    }
    // One or two sessions are accepted; two make readsAudioSession() true.
    if (sessionCount >= 3)
    {
        error("Disc contains more than 2 sessions.");
        end(Outcome::refused, 0);
        return;
    }
    sessions = sessionCount;

    KitRef<ICDSession> layout;
    const bool haveLayout = reader->ReadCDSessionLayout(layout.out(), info[2], true, false, 600);
    // Checked before the layout result, so a stop during the layout read ends as stopped, not
    // failed.
    if (stopRequested())
    {
        end(Outcome::stopped, 0);
        return;
    }
    if (! haveLayout || ! layout)
    {
        error("Could not read session layout.");
        end(Outcome::failed, 0);
        return;
    }
    if (layout->GetSessionType() != SessionTypeAudio)
    {
        layout.reset();
        error("No audio session.");
        end(Outcome::refused, 0);
        return;
    }

    copied->mcn = CopyLayout::cleanMCN(juce::String(layout->GetMCN()));

    std::vector<CopyLayout::Track> tracks;
    juce::String layoutProblem;
    const int leadOut = layout->GetLeadOut();
    auto* list = layout->GetTracks();
    // A missing track list gives no tracks, an audioEnd of 0 and, through end(), no copy.
    const int count = list != nullptr ? list->GetCount() : 0;
    // A stop leaves the loop early; the check after addRows then ends the job as stopped.
    for (int j = 0; j < count && ! stopRequested(); ++j)
    {
        KitRef<ICDTrack> track(list->GetItem(j));
        if (! track)
        {
            error("Could not read track information.");
            end(Outcome::failed, 0);
            return;
        }
        // Track 1 starts at frame 0 of the copy; with an index 1 at 1 moved to 0, it gets no pause
        // row.
        if (j == 0)
            track->SetStart(0);
        if (track->GetIndex1Start() == 1)
            track->SetIndex1Start(0);

        CopyLayout::Track t;
        t.start = track->GetStart();
        t.index1 = track->GetIndex1Start();
        // end is one past the track's last frame: an index 1 ending at 999 gives 1000.
        t.end = track->GetIndex1End() + 1;
        t.isrc = CopyLayout::cleanISRC(juce::String(track->GetISRC()));
        // The offsets are counted from index 1 and stand for indexes 2 and up.
        if (auto* indexes = track->GetIndexes())
            for (int k = 0; k < indexes->GetCount(); ++k)
                t.offsets.push_back(indexes->GetItem(k));

        // A layout the rows cannot stand for is refused before any row is made.
        layoutProblem = CopyLayout::checkTrack(tracks.empty() ? nullptr : &tracks.back(), t, j + 1, leadOut);
        if (layoutProblem.isNotEmpty())
            break;
        tracks.push_back(std::move(t));
    }
    layout.reset();

    if (layoutProblem.isNotEmpty())
    {
        error("The disc's track list cannot be copied. " + layoutProblem);
        end(Outcome::failed, 0);
        return;
    }

    // The rows exist before any audio is read, so a later stop can cut them to the frames written.
    CopyLayout::addRows(tracks, folder.getFullPathName(), fileName, *copied);

    if (stopRequested())
    {
        end(Outcome::stopped, 0);
        return;
    }

    // The audio of the whole session, one CD frame per block, into a file of
    // the copy's own.
    WavFileWriter writer(copyFile());
    if (! writer.openedOk())
    {
        error("Error creating file.");
        end(Outcome::failed, 0);
        return;
    }

    setPhase(Phase::readingAudio);
    const int audioEnd = CopyLayout::audioEnd(tracks);
    int first = 0;
    bool ok = true;
    {
        ReadBuffer* record = reader->ReadCreateBuffer11(blockBytes, readBlocks);
        if (record == nullptr)
        {
            error("Reading CD audio failed.");
            ok = false;
        }
        while (ok && first < audioEnd)
        {
            const int blocks = juce::jmin(readBlocks, audioEnd - first);
            // Each request names its first frame and its frame count; the reader reports back
            // through the same record.
            record->firstAddress = first;
            record->blocks = blocks;
            if (! reader->ReadAudioBlocks(record))
            {
                // Where the drive gave up: never a block of silence passed
                // off as the disc's audio.
                const int failed = first + juce::jlimit(0, blocks - 1, (int) record->blocks);
                error("Reading CD audio failed.\n\nBlock " + juce::String(failed) + " ("
                      + CDDuration(failed).toString() + ") could not be read.");
                ok = false;
                break;
            }
            // The frames just read are not written and first does not advance, so the rows are cut
            // to the frames already in the file.
            if (stopRequested())
                break;
            // A short read is accepted and the next request starts after it; zero frames, a zero
            // block size or more frames than asked count as a failure.
            const int got = record->blockSize > 0 ? record->bytesRead / record->blockSize : 0;
            if (got <= 0 || got > blocks)
            {
                error("Reading CD audio failed.");
                ok = false;
                break;
            }
            // CD-DA blocks are the WAV's own sample layout: they go in unchanged.
            if (! writer.write(record->data(), (size_t) got * blockBytes))
            {
                error("Error writing file.");
                ok = false;
                break;
            }
            first += got;
            progress = (double) first / (double) audioEnd;
        }
        // The buffer is released on every path, including a failed read.
        if (record != nullptr)
            reader->ReadDestroyBuffer11(record);
    }

    // CD-TEXT: disc and track titles and performers.
    if (ok && ! stopRequested() && reader->GetCDTextSupport())
    {
        setPhase(Phase::readingCDText);
        KitRef<ICDText> text;
        const bool haveText = reader->ReadCDText(text.out()) && text;
        if (stopRequested())
        {
            // Stopped while the texts were read: the copy ends without them.
        }
        else if (! haveText)
        {
            box(Prompter::Icon::warning, "Warning!", "No CD-Text on the disk or CD-Text unaware drive.");
        }
        else
        {
            // Fetches one field for a track (0 for the disc), converts it, replaces characters
            // outside ISO 8859-1 and cuts it to maxTextChars.
            auto item = [&](int type, int track) {
                return replaceInvalidChars(KitErrorText::fromUTF16(text->GetItem(type, track)), replacedChars)
                    .substring(0, maxTextChars);
            };
            text->SetCodePage(1);
            // The language is kept within 0..127.
            copied->language = juce::jlimit(0, 127, text->GetLanguage());
            // The fields a copy reads (titles and performers) are filled, every
            // other text field of the disc and its tracks is emptied.
            CDTextFields::clearDisc(*copied);
            for (const auto& field : CDTextFields::all())
                if (field.readFromCopy)
                    field.set(*copied, item(field.packType, 0));
            // c is the next track number: only the index 1 row of track c gets track c's texts,
            // and addRows makes one such row per track, in order.
            int c = 1;
            for (auto& row : copied->items)
            {
                if (row->index != 1 || row->track != c)
                    continue;
                CDTextFields::clearRow(*row);
                for (const auto& field : CDTextFields::all())
                    if (field.readFromCopy)
                        field.set(*row, item(field.packType, c));
                ++c;
            }
            text.reset();
            if (replacedChars)
                box(Prompter::Icon::warning, "Warning!",
                    "Non ISO 8859-1 character(s) found in CD text! They will be replaced by a question mark (?).");
        }
    }

    // finish runs on every path after the file was created; its failure only counts when nothing
    // else failed, so an earlier failure keeps its own box as the error.
    const bool finished = writer.finish();
    if (! finished && ok)
    {
        error("Error writing file.");
        ok = false;
    }

    if (! ok)
        end(Outcome::failed, 0);
    else if (stopRequested())
        end(Outcome::stopped, first);
    else
        end(Outcome::succeeded, first);
}
