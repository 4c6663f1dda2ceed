/*
 * Drives RipperDialog, which copies an audio CD into a WAV file and rows of a CDItem, against
 * virtual drives: ScriptedDisc writes a disc image into a folder that the fixture registers with
 * Library in place of real drives, and RecordingPrompter answers and records the boxes the copy
 * shows. Most tests call doRip on the test's thread, then check the boxes, the rows, the WAV's
 * bytes and what handOver leaves in the project; others start the job with the Start button and
 * pump the message loop. TamperingDevice is put in as the dialog's device to change the layout the
 * job reads or to keep one read waiting until Exit or destruction stops the job.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "disckit/ICDIndexList.h"
#include "disckit/ICDSession.h"
#include "disckit/ICDTrack.h"
#include "disckit/ICDTrackList.h"
#include "disckit/IDevice.h"
#include "disckit/KitTypes.h"
#include "disckit/Library.h"
#include "playback/MultipleAudioTransportSource.h"
#include "playback/PlaylistBuilder.h"
#include "recorder/DiscDialogWindow.h"
#include "recorder/RipperDialog.h"
#include "support/RecordingPrompter.h"
#include "support/ScriptedDisc.h"
#include "support/TestEnvironment.h"
#include "support/WavData.h"

using namespace disckit;

namespace
{
// One project row cut down to the fields the copy sets, with times in frames.
struct Row
{
    int track, index, fileOffset, length;
    juce::String isrc;
};

std::vector<Row> rowsOf(const CDItem& cd)
{
    std::vector<Row> rows;
    for (const auto& r : cd.items)
        rows.push_back({ r->track, r->index, r->fileOffset.getTimeInFrames(), r->length.getTimeInFrames(), r->isrc });
    return rows;
}

// Formats rows as (track,index,fileOffset,length,isrc) groups; comparing these strings rather than
// rows shows both lists in full when a check fails.
std::string describe(const std::vector<Row>& rows)
{
    std::string s;
    for (const auto& r : rows)
        s += juce::String::formatted("(%d,%d,%d,%d,%s) ", r.track, r.index, r.fileOffset, r.length,
                                     r.isrc.toRawUTF8())
                 .toStdString();
    return s;
}

// A reader that hands the copy job a layout changed by the test, as a drive
// with a damaged TOC would, or that stays in one of its reads until the job
// is asked to stop, as a slow drive would; everything else is the real
// device's. It holds its own reference to the real device and lives longer
// than the dialog that uses it.
class TamperingDevice : public IDevice
{
public:
    // Which read waits in waitUntilStopped; none passes every call straight to the real device.
    enum class Hold { none, layout, audio, cdText };

    // The tests reset the dialog's device pointer to this wrapper, after which only the wrapper
    // holds the real device, hence the reference taken here and given back in the destructor.
    TamperingDevice(IDevice* real, std::function<void(ICDSession*)> change = {}) : d(real), tamper(std::move(change))
    {
        d->AddRef();
    }
    ~TamperingDevice() override { d->Release(); }
    // Counting references on the wrapper itself does nothing, so the dialog's device pointer
    // cannot free it; the unique_ptr in each test owns it and is declared before the dialog so it
    // is destroyed after it.
    void AddRef() override {}
    void Release() override {}

    Hold hold = Hold::none;
    int holdAtBlock = 0;                  // the audio read holds from this block on
    // Made with manual reset, so it stays signalled and a test that waits on it only after
    // clicking Start still sees a hold that began earlier.
    juce::WaitableEvent holding { true };  // signalled once a read holds

    void GetDescription(char16_t* b, int n) const override { d->GetDescription(b, n); }
    char GetDriveLetter() const override { return d->GetDriveLetter(); }
    bool GetWritePossible() const override { return d->GetWritePossible(); }
    bool GetReadPossible() const override { return d->GetReadPossible(); }
    bool GetCDTextSupport() const override { return d->GetCDTextSupport(); }
    int GetMediumReady() override { return d->GetMediumReady(); }
    bool GetMediaIsCD() override { return d->GetMediaIsCD(); }
    bool GetMediaIsDVD() override { return d->GetMediaIsDVD(); }
    int GetMediaIsBlank() override { return d->GetMediaIsBlank(); }
    uint32_t GetMediaFreeSpace() override { return d->GetMediaFreeSpace(); }
    int GetMediaProfile() override { return d->GetMediaProfile(); }
    int GetNewSessionStartAddress() override { return d->GetNewSessionStartAddress(); }
    void Refresh() override { d->Refresh(); }
    bool Eject(bool e, bool u) override { return d->Eject(e, u); }
    int GetMaxWriteSpeedKB() override { return d->GetMaxWriteSpeedKB(); }
    int GetMaxReadSpeedKB() override { return d->GetMaxReadSpeedKB(); }
    int GetCurrentWriteSpeedKB() override { return d->GetCurrentWriteSpeedKB(); }
    bool SetWriteSpeedKB(int s) override { return d->SetWriteSpeedKB(s); }
    bool SetReadSpeedKB(int s) override { return d->SetReadSpeedKB(s); }
    int GetBufferFillBytes() override { return d->GetBufferFillBytes(); }
    int GetBufferCapacityBytes() override { return d->GetBufferCapacityBytes(); }
    void SetCallback13(IDeviceCallback13* c) override { d->SetCallback13(c); }
    bool Erase13(int t) override { return d->Erase13(t); }
    int GetLastError() const override { return d->GetLastError(); }
    int GetLastSystemError() const override { return d->GetLastSystemError(); }
    const char16_t* GetErrorMessage(int c) override { return d->GetErrorMessage(c); }
    void SetCallback(IDeviceCallback* c) override
    {
        // Kept so waitUntilStopped can ask the job's callback whether to go on.
        callback = c;
        d->SetCallback(c);
    }
    bool ReadSessionInfo(unsigned char* i) override { return d->ReadSessionInfo(i); }
    bool ReadCDSessionLayout(ICDSession** l, int s, bool i, bool f, int b) override
    {
        // A held layout read waits for the stop, then reports failure with no layout.
        if (hold == Hold::layout)
        {
            waitUntilStopped();
            *l = nullptr;
            return false;
        }
        const bool ok = d->ReadCDSessionLayout(l, s, i, f, b);
        // Only a successful read that returned a layout is changed, before the job sees it.
        if (ok && *l != nullptr && tamper)
            tamper(*l);
        return ok;
    }
    ReadBuffer* ReadCreateBuffer11(int s, int b) override { return d->ReadCreateBuffer11(s, b); }
    void ReadDestroyBuffer11(ReadBuffer* r) override { d->ReadDestroyBuffer11(r); }
    bool ReadAudioBlocks(ReadBuffer* r) override
    {
        // Only buffers starting at or past holdAtBlock wait, so the blocks before it are read
        // first; after the wait the read still goes to the real device.
        if (hold == Hold::audio && r->firstAddress >= holdAtBlock)
            waitUntilStopped();
        return d->ReadAudioBlocks(r);
    }
    bool ReadCDText(ICDText** t) override
    {
        if (hold == Hold::cdText)
            waitUntilStopped();
        return d->ReadCDText(t);
    }

private:
    // Holds until the job, asked whether to go on as a real drive asks it
    // between its reads, says no (at most 20 s, so a broken job fails the
    // test instead of hanging it).
    void waitUntilStopped()
    {
        // Signalled before the loop, so a test waiting on holding knows the job is already parked
        // in this read.
        holding.signal();
        const auto deadline = juce::Time::getMillisecondCounter() + 20000;
        // Until a callback is set, the loop treats the answer as go on and runs to the deadline.
        while ((callback == nullptr || callback->OnContinueReading())
               && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep(5);
    }

    // The real device every call is forwarded to, referenced from construction to destruction.
    IDevice* d;
    std::function<void(ICDSession*)> tamper;
    IDeviceCallback* callback = nullptr;
};

// Fixture for the copy tests: a fresh folder holds the virtual drive and the cache where the copy
// writes its WAV files.
struct CopyCDTest : ::testing::Test
{
    // Records the boxes shown during the test and answers them from its script; an unscripted box
    // fails the test.
    RecordingPrompter prompter;
    juce::File root = TestEnvironment::freshFolder("copy-cd");
    juce::File drive = root.getChildFile("reader");
    juce::File cache = root.getChildFile("cache");
    ScriptedDisc disc;
    CDItem project;
    juce::String status;

    void SetUp() override
    {
        cache.createDirectory();
        // Only the virtual drive in the drive folder is offered, so the device list holds that one
        // drive.
        Library::SetRealDrivesEnabled(false);
        Library::SetVirtualDriveFolders({ drive.getFullPathName().toStdString() });
        project.reset();
    }

    // Leaves no virtual drive registered for the tests that follow.
    void TearDown() override { Library::SetVirtualDriveFolders({}); }

    juce::File wav() const { return cache.getChildFile("audio.wav"); }
    // The copy is written here first; after handOver its audio is in audio.wav and this file is
    // gone.
    juce::File copyFile() const { return cache.getChildFile("audio-copy.wav"); }

    // Copies the scripted disc on the test's thread, as the worker would,
    // and hands a copy over to the project.
    bool copy(std::function<void(RipperDialog&)> before = {})
    {
        // Writes the scripted disc into the drive folder, where the dialog built next finds it.
        if (! disc.write(drive))
            return false;
        RipperDialog dialog(&project, cache.getFullPathName());
        // The dialog reads the medium while it is built, so an image it cannot read fails these
        // checks before any copy starts.
        EXPECT_EQ(dialog.statusEditor.getText(), "Disc contains data");
        EXPECT_TRUE(dialog.startButton.isEnabled());
        if (before)
            before(dialog);
        dialog.doRip();
        status = dialog.statusEditor.getText();
        // handOver calls back to empty the project before the copied rows are put in.
        if (dialog.hasCopy())
            EXPECT_TRUE(dialog.handOver([this] { project.reset(); }));
        EXPECT_FALSE(copyFile().exists());
        // The dialog's own success flag; a copy cut short can still have been handed over above.
        return dialog.ripSucceeded;
    }

    // The WAV holds the disc's audio from LBA 0 to the given end, byte for byte.
    void expectAudio(int end)
    {
        const auto w = WavData::read(wav());
        EXPECT_EQ(w.channels, 2);
        EXPECT_EQ(w.sampleRate, 44100);
        EXPECT_EQ(w.bits, 16);
        // A CD audio block is 2352 bytes, so expectAudio(1050) needs exactly 2469600 bytes of PCM
        // before any block is compared.
        ASSERT_EQ(w.pcm.size(), (size_t) end * 2352);
        std::vector<unsigned char> block(2352);
        for (int lba = 0; lba < end; ++lba)
        {
            // blockAudio gives the bytes the scripted disc holds at this LBA, so a block shifted
            // or dropped in the WAV fails with its number.
            ScriptedDisc::blockAudio(lba, block.data());
            ASSERT_EQ(std::memcmp(w.pcm.data() + (size_t) lba * 2352, block.data(), 2352), 0) << "block " << lba;
        }
    }

    // A project with rows and disc fields, playing an audio.wav of its own,
    // to see that a copy that is not handed over leaves all of it.
    juce::MemoryBlock oldAudio;
    // Gives the project known fields and one row, and writes a 17-byte marker into audio.wav, so
    // any change to the project or the file shows up in expectProjectAsFilled.
    void fillProject()
    {
        project.reset();
        project.discTitle = "Before";
        project.discPerformer = "Old Band";
        project.mcn = "1234567890128";
        project.language = 4;
        project.pregapItem->isrc = "USOLD2400001";
        auto row = makeIndexItem();
        row->track = 1;
        row->index = 1;
        row->length = CDDuration(100);
        row->fileDir = cache.getFullPathName();
        row->fileName = "audio.wav";
        row->title = "Old Song";
        project.items.add(row);
        oldAudio.reset();
        oldAudio.append("RIFF-the-old-copy", 17);
        ASSERT_TRUE(wav().replaceWithData(oldAudio.getData(), oldAudio.getSize()));
    }

    // copyFile: whether the copy's own audio file is there (or either way).
    enum class CopyFile { absent, present, either };
    // Checks every field fillProject set and that audio.wav still holds the marker byte for byte;
    // the argument says whether audio-copy.wav should exist, since a copy that reached the audio
    // keeps it until handOver.
    void expectProjectAsFilled(CopyFile copyFile = CopyFile::absent)
    {
        EXPECT_EQ(project.discTitle, "Before");
        EXPECT_EQ(project.discPerformer, "Old Band");
        EXPECT_EQ(project.mcn, "1234567890128");
        EXPECT_EQ(project.language, 4);
        EXPECT_EQ(project.pregapItem->isrc, "USOLD2400001");
        ASSERT_EQ(project.items.size(), 1);
        EXPECT_EQ(project.items[0]->title, "Old Song");
        juce::MemoryBlock now;
        wav().loadFileAsData(now);
        EXPECT_TRUE(now == oldAudio) << "audio.wav was changed";
        if (copyFile != CopyFile::either)
            EXPECT_EQ(this->copyFile().existsAsFile(), copyFile == CopyFile::present);
    }

    // Pumps the message loop until the condition holds (at most 30 s).
    static bool pumpUntil(const std::function<bool()>& condition)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 30000;
        while (! condition() && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        // The result is the condition as it stands when the loop ends, so a caller's assert fails
        // only when it still does not hold after 30 s.
        return condition();
    }
};
}

TEST_F(CopyCDTest, DiscWithoutPregapsGivesOneRowPerTrackWithTexts)
{
    // Each track is given as pregap frames, length, index points, ISRC, title and performer; with
    // no pregaps the rows lie end to end at file offsets 0, 400 and 700.
    disc.tracks = { { 0, 400, {}, "usabc2400001", "First Song", "Ann" },
                    { 0, 300, {}, "USABC2400002", "Second Song", "Bob" },
                    { 0, 350, {}, "", "Third Song", "Cy" } };
    disc.mcn = "4006381333931";
    disc.albumTitle = "The Album";
    disc.albumPerformer = "The Band";
    ASSERT_TRUE(copy());

    // A disc with CD-TEXT and codes copies without showing any box.
    EXPECT_TRUE(prompter.shown.empty()) << prompter.messages().joinIntoString("|");
    const auto rows = rowsOf(project);
    ASSERT_EQ(rows.size(), 3u) << describe(rows);
    EXPECT_EQ(describe(rows), describe({ { 1, 1, 0, 400, "" }, { 2, 1, 400, 300, "USABC2400002" },
                                         { 3, 1, 700, 350, "" } }));
    // Track 1's ISRC lives on the pregap row, upper-cased.
    EXPECT_EQ(project.pregapItem->isrc, "USABC2400001");
    EXPECT_EQ(project.mcn, "4006381333931");
    EXPECT_EQ(project.discTitle, "The Album");
    EXPECT_EQ(project.discPerformer, "The Band");
    EXPECT_EQ(project.language, 9);
    EXPECT_EQ(project.items[1]->title, "Second Song");
    EXPECT_EQ(project.items[2]->performer, "Cy");
    // Every row points into the one WAV in the cache, placed by fileOffset, with no indexOffset.
    for (const auto& r : project.items)
    {
        EXPECT_EQ(r->fileName, "audio.wav");
        EXPECT_EQ(r->fileDir, cache.getFullPathName());
        EXPECT_EQ(r->indexOffset, 0);
    }
    // 400+300+350 = 1050 blocks of audio.
    expectAudio(1050);
}

TEST_F(CopyCDTest, PregapsAndIndexPointsBecomeRows)
{
    // A 2-second pregap before track 2; index points 2 and 3 at 3000 and
    // 4500 frames after index 1 of a track 6000 frames long.
    disc.tracks = { { 0, 500, {}, "USABC2400001" },
                    { 150, 6000, { 3000, 4500 }, "USABC2400002" },
                    { 0, 200, {}, "" } };
    disc.cdText = false;
    // One OK for the warning about missing CD-TEXT.
    prompter.acknowledge();
    ASSERT_TRUE(copy());
    const auto rows = rowsOf(project);
    // Track 2's pregap becomes an index 0 row at 500 carrying the track's ISRC; index 1 runs 3000
    // frames to index 2, index 2 runs 1500 to index 3, and index 3 the last 6000-4500 = 1500, so
    // track 3 starts at 500+150+6000 = 6650 and the audio ends at 6850.
    EXPECT_EQ(describe(rows), describe({ { 1, 1, 0, 500, "" },
                                         { 2, 0, 500, 150, "USABC2400002" },
                                         { 2, 1, 650, 3000, "" },
                                         { 2, 2, 3650, 1500, "" },
                                         { 2, 3, 5150, 1500, "" },
                                         { 3, 1, 6650, 200, "" } }));
    EXPECT_EQ(project.pregapItem->isrc, "USABC2400001");
    // No CD-TEXT on the disc: the warning, and the copy still succeeds.
    EXPECT_EQ(prompter.messages(), juce::StringArray { "No CD-Text on the disk or CD-Text unaware drive." });
    EXPECT_EQ(prompter.titles(), juce::StringArray { "Warning!" });
    expectAudio(6850);
}

TEST_F(CopyCDTest, AllZeroCodesAreNoCodes)
{
    // An MCN and ISRCs made only of zeros end up empty in the project.
    disc.tracks = { { 0, 100, {}, "000000000000", "T", "P" }, { 0, 100, {}, "000000000000", "U", "P" } };
    disc.mcn = "0000000000000";
    ASSERT_TRUE(copy());
    EXPECT_TRUE(project.mcn.isEmpty());
    EXPECT_TRUE(project.pregapItem->isrc.isEmpty());
    for (const auto& r : project.items)
        EXPECT_TRUE(r->isrc.isEmpty());
}

TEST_F(CopyCDTest, CharactersOutsideLatin1BecomeOneQuestionMarkEach)
{
    // 0x85 and 0x9C are control codes, not characters of ISO 8859-1.
    disc.tracks = { { 0, 100, {}, "", "Caf\xe9 \x85 Bar", "Ann" }, { 0, 100, {}, "", "Two\x9c", "Bob" } };
    disc.albumTitle = "Album";
    // Scripted once only: a second warning box would fail the test as unexpected.
    prompter.acknowledge();
    ASSERT_TRUE(copy());
    // Byte 0xE9 is kept and stored in its UTF-8 form; each control byte becomes one question mark.
    EXPECT_EQ(project.items[0]->title, juce::String(juce::CharPointer_UTF8("Caf\xc3\xa9 ? Bar")));
    EXPECT_EQ(project.items[1]->title, "Two?");
    EXPECT_EQ(project.items[1]->performer, "Bob");
    // One warning for the whole copy.
    EXPECT_EQ(prompter.messages(),
              juce::StringArray {
                  "Non ISO 8859-1 character(s) found in CD text! They will be replaced by a question mark (?)." });
}

TEST_F(CopyCDTest, LongTextsFromTheDiscAreCutTo160Characters)
{
    const std::string longTitle(200, 'x');
    disc.tracks = { { 0, 100, {}, "", longTitle, "P" } };
    ASSERT_TRUE(copy());
    // The 200 characters are cut to the first 160.
    EXPECT_EQ(project.items[0]->title, juce::String::repeatedString("x", 160));
}

TEST_F(CopyCDTest, EnhancedCDCopiesOnlyItsAudioSession)
{
    disc.tracks = { { 0, 300, {}, "", "A", "P" }, { 75, 200, {}, "", "B", "P" } };
    disc.dataSessionBlocks = 100;
    ASSERT_TRUE(copy());
    // The audio session gives three rows, track 2's 75-frame pregap being one, ending at
    // 300+75+200 = 575; the 100-block data session adds no data rows.
    EXPECT_EQ(project.items.size(), 3);
    EXPECT_EQ(project.items.getLast()->fileOffset.getTimeInFrames() + project.items.getLast()->length.getTimeInFrames(),
              575);
    EXPECT_TRUE(project.dataItems.isEmpty());
    expectAudio(575);
}

TEST_F(CopyCDTest, TheEnhancedCDsStatusLineNamesTheAudioSession)
{
    disc.tracks = { { 0, 2000 } };
    disc.dataSessionBlocks = 10;
    disc.cdText = false;
    // readKBps slows the virtual drive, so the job is still running while the loop below samples
    // each status text it shows.
    auto* extras = new juce::DynamicObject();
    extras->setProperty("readKBps", 1764);
    disc.driveExtras = juce::var(extras);
    ASSERT_TRUE(disc.write(drive));

    RipperDialog dialog(&project, cache.getFullPathName());
    prompter.acknowledge();  // no CD-TEXT on the disc
    // Start runs the copy as a job rather than blocking like doRip, so the status line is sampled
    // by pumping the message loop.
    dialog.buttonClicked(&dialog.startButton);
    ASSERT_NE(dialog.getJob(), nullptr);
    juce::StringArray seen;
    // Collects each distinct status text until the dialog is idle; with a data session on the disc
    // the audio read must be named as the audio session's.
    pumpUntil([&] {
        seen.addIfNotAlreadyThere(dialog.statusEditor.getText());
        return dialog.isIdle();
    });
    ASSERT_TRUE(dialog.getJob()->hasEnded());
    EXPECT_TRUE(dialog.ripSucceeded);
    EXPECT_TRUE(seen.contains("Reading audio session...")) << seen.joinIntoString("|");
    EXPECT_FALSE(seen.contains("Reading audio..."));
}

// Every refusal and failure of the copy: its boxes; the open project, its
// audio file and the folder stay as they were.
TEST_F(CopyCDTest, Failures)
{
    struct Case
    {
        const char* name;
        std::function<void(CopyCDTest&)> prepare;            // before the disc is written or the copy starts
        std::function<void(CopyCDTest&)> afterWrite;         // after the disc is written
        std::function<void(ICDSession*)> tamper;             // changes the layout the job gets
        // titles and messages list the expected boxes in the order shown; one OK is scripted for
        // each title.
        juce::StringArray titles, messages;
    };
    // Puts the given faults object into driveExtras, from which the virtual drive takes its
    // injected failures such as failReadAtBlock.
    auto fault = [](CopyCDTest& t, juce::var faults) {
        auto* extras = new juce::DynamicObject();
        extras->setProperty("faults", faults);
        t.disc.driveExtras = juce::var(extras);
    };
    // Appends data sessions to the drive's manifest up to count, numbering on from those listed;
    // session n starts at 20000*n with its lead-out 100 blocks later, so with one session listed,
    // count 3 adds session 2 (40000 to 40100) and session 3 (60000 to 60100).
    auto manifestSessions = [](CopyCDTest& t, int count) {
        const auto file = t.drive.getChildFile("manifest.json");
        auto root = juce::JSON::parse(file);
        auto* sessions = root.getProperty("sessions", {}).getArray();
        for (int n = sessions->size() + 1; n <= count; ++n)
        {
            auto* s = new juce::DynamicObject();
            s->setProperty("number", n);
            s->setProperty("type", "data");
            s->setProperty("start", 20000 * n);
            s->setProperty("leadout", 20000 * n + 100);
            sessions->add(juce::var(s));
        }
        file.replaceWithText(juce::JSON::toString(root));
    };
    // Counts from 0, so track(s, 1) is the track called Track 2 in the messages.
    auto track = [](ICDSession* s, int i) {
        auto* t = s->GetTracks()->GetItem(i);
        t->Release();  // the session keeps it alive
        return t;
    };

    const std::vector<Case> cases = {
        { "session information unreadable", {},
          [](CopyCDTest& t) { t.drive.getChildFile("disc.cue").deleteFile(); }, {},
          { "Error!", "Error!" }, { "Could not read session info.", "Device error:\nMedium not present." } },
        { "three sessions", {}, [&](CopyCDTest& t) { manifestSessions(t, 3); }, {},
          { "Error!" }, { "Disc contains more than 2 sessions." } },
        { "first session not audio", {},
          [](CopyCDTest& t) {
              // Marks track 1 as a data track in the cue sheet, so the first session has no audio.
              auto cue = t.drive.getChildFile("disc.cue");
              cue.replaceWithText(cue.loadFileAsString().replace("TRACK 01 AUDIO", "TRACK 01 MODE1/2352"));
          },
          {}, { "Error!" }, { "No audio session." } },
        { "track starting past the lead-out", {},
          [](CopyCDTest& t) {
              // Moves an INDEX 01 entry of the cue sheet far past the disc's end, so the table of
              // contents no longer matches the data.
              auto cue = t.drive.getChildFile("disc.cue");
              cue.replaceWithText(cue.loadFileAsString().replace("INDEX 01 00:02:60", "INDEX 01 09:00:00"));
          },
          {}, { "Error!", "Error!" },
          { "Could not read session info.",
            "Device error:\nThe disc's table of contents does not match its data (a damaged or incompletely written disc); it cannot be copied." } },
        { "WAV file not creatable",
          [](CopyCDTest& t) { t.copyFile().getChildFile("in the way").create(); }, {}, {},
          { "Error!" }, { "Error creating file." } },
        { "unreadable block", [&](CopyCDTest& t) {
              // Block 222 is 2 seconds and 72 frames at 75 frames per second, the 00:02:72 in the
              // expected message.
              auto* f = new juce::DynamicObject();
              f->setProperty("failReadAtBlock", 222);
              fault(t, juce::var(f));
          },
          {}, {}, { "Error!", "Error!" },
          { "Reading CD audio failed.\n\nBlock 222 (00:02:72) could not be read.", "Device error:\nUnrecovered read error." } },
        { "unreadable block, system error", [&](CopyCDTest& t) {
              auto* f = new juce::DynamicObject();
              f->setProperty("failReadAtBlock", 0);
              // With an errno added, the second box shows the system error code instead of a
              // device error text.
              f->setProperty("readErrno", 5);
              fault(t, juce::var(f));
          },
          {}, {}, { "Error!", "Error!" },
          { "Reading CD audio failed.\n\nBlock 0 (00:00:00) could not be read.", "System Error: 0x000005" } },
        { "track without index 1", {}, {}, [&](ICDSession* s) { track(s, 1)->SetIndex1Start(-1); },
          { "Error!" }, { "The disc's track list cannot be copied. Track 2 has no index 1 inside the track." } },
        { "overlapping tracks", {}, {}, [&](ICDSession* s) { track(s, 1)->SetStart(200); },
          { "Error!" }, { "The disc's track list cannot be copied. Track 2 overlaps track 1." } },
        { "track past the lead-out", {}, {}, [&](ICDSession* s) { track(s, 1)->SetIndex1End(s->GetLeadOut() + 5); },
          { "Error!" }, { "The disc's track list cannot be copied. Track 2 ends past the lead-out of the disc." } },
        { "index point outside its track", {}, {}, [&](ICDSession* s) { track(s, 0)->GetIndexes()->Add(5000); },
          { "Error!" }, { "The disc's track list cannot be copied. Index point 2 of track 1 lies outside the track." } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from nothing: the virtual drive is unregistered, the whole folder
        // deleted and rebuilt, the prompter cleared and the disc reset to the same two tracks, 210
        // and 300 frames long.
        TearDown();
        root.deleteRecursively();
        cache.createDirectory();
        SetUp();
        prompter.clear();
        disc = {};
        disc.tracks = { { 0, 210, {}, "USABC2400001", "A", "P" }, { 0, 300, {}, "USABC2400002", "B", "P" } };
        disc.mcn = "4006381333931";
        if (c.prepare)
            c.prepare(*this);
        ASSERT_TRUE(disc.write(drive));
        if (c.afterWrite)
            c.afterWrite(*this);

        // Filled after the image is written and edited, so every case compares against the same
        // old project.
        fillProject();
        {
            std::unique_ptr<TamperingDevice> tampering;  // outlives the dialog
            RipperDialog dialog(&project, cache.getFullPathName());
            prompter.clear();
            ASSERT_TRUE(dialog.device);
            if (c.tamper)
            {
                tampering = std::make_unique<TamperingDevice>(dialog.device.get(), c.tamper);
                // Put in before doRip reads the layout, so the tamper function edits the session
                // the job then checks.
                dialog.device.reset(tampering.get());
            }
            // One OK per expected box; any box beyond the list fails as unexpected.
            prompter.acknowledge(c.titles.size());
            dialog.doRip();
            EXPECT_FALSE(dialog.ripSucceeded);
            EXPECT_FALSE(dialog.hasCopy());
            // A failed copy has nothing to hand over, so the callback that empties the project
            // never runs.
            EXPECT_FALSE(dialog.handOver([this] { project.reset(); }));
        }
        EXPECT_EQ(prompter.titles(), c.titles);
        EXPECT_EQ(prompter.messages(), c.messages);
        expectProjectAsFilled();
        // The file set in the way of the copy file is left where it was.
        if (c.name == std::string("WAV file not creatable"))
            EXPECT_TRUE(copyFile().getChildFile("in the way").existsAsFile());
    }
}

// Start, then Exit while the audio is read: the copy stops with "User abort."
// as its only box, and the rows handed over are those of the audio written,
// so the playlist built from them finds every frame they name.
TEST_F(CopyCDTest, ExitDuringTheAudioReadStopsTheCopy)
{
    // 6150 blocks in all: 3000 for track 1, then track 2's 150-frame pregap and its 3000 frames.
    disc.tracks = { { 0, 3000, {}, "", "A", "P" }, { 150, 3000, {}, "", "B", "P" } };
    auto* extras = new juce::DynamicObject();
    extras->setProperty("readKBps", 3528);  // 20x: 6150 blocks take 4 seconds
    disc.driveExtras = juce::var(extras);
    ASSERT_TRUE(disc.write(drive));
    fillProject();

    RipperDialog dialog(&project, cache.getFullPathName());
    ASSERT_TRUE(dialog.startButton.isEnabled());
    dialog.buttonClicked(&dialog.startButton);
    // The dialog is busy at once, before any block is read.
    EXPECT_FALSE(dialog.idle);
    prompter.acknowledge();  // "User abort."

    // The dialog is checked mid-read, past 60% of the audio: Start and the device list are locked
    // and only Exit stays usable.
    ASSERT_TRUE(pumpUntil([&] { return dialog.statusEditor.getText() == "Reading audio..." && dialog.progress > 0.6; }))
        << dialog.statusEditor.getText() << " " << dialog.progress;
    EXPECT_FALSE(dialog.startButton.isEnabled());
    EXPECT_FALSE(dialog.deviceList.isEnabled());
    EXPECT_TRUE(dialog.exitButton.isEnabled());
    EXPECT_NE(dialog.elapsedDisplay.getText(), "");
    // Nothing of the copy reaches the open project while the job runs.
    expectProjectAsFilled(CopyFile::present);

    dialog.buttonClicked(&dialog.exitButton);
    // Exit asks the job to stop; the pump waits until the dialog is idle again.
    ASSERT_TRUE(pumpUntil([&] { return dialog.isIdle(); }));
    ASSERT_TRUE(dialog.getJob()->hasEnded());

    EXPECT_FALSE(dialog.ripSucceeded);
    // The stop is reported in a box titled Ready!, not as an error.
    EXPECT_EQ(prompter.titles(), juce::StringArray { "Ready!" });
    EXPECT_EQ(prompter.messages(), juce::StringArray { "User abort." });
    // A stopped read still leaves a copy to hand over, made of the audio written before the stop.
    ASSERT_TRUE(dialog.hasCopy());
    bool emptied = false;
    ASSERT_TRUE(dialog.handOver([&] {
        emptied = true;
        project.reset();
    }));
    EXPECT_TRUE(emptied);
    EXPECT_FALSE(copyFile().exists());

    // Part of the audio was written, not all of it; the rows end where it ends.
    const auto w = WavData::read(wav());
    // Frames written follow from the WAV size, one per 2352 bytes; the checks only bound it to
    // inside track 2, past its pregap end at 3150 and short of 6150.
    const int frames = (int) (w.pcm.size() / 2352);
    EXPECT_GT(frames, 3150);
    EXPECT_LT(frames, 6150);
    // Track 2's index 1 row is cut to the frames written; a stop after 4000 frames would give
    // (2,1,3150,850).
    EXPECT_EQ(describe(rowsOf(project)),
              describe({ { 1, 1, 0, 3000, "" }, { 2, 0, 3000, 150, "" }, { 2, 1, 3150, frames - 3150, "" } }));
    // Titles and other texts stay empty, since the stop came before any CD-TEXT.
    EXPECT_TRUE(project.discTitle.isEmpty());  // no CD-TEXT after a stop
    MultipleAudioTransportSource transport;
    juce::String error;
    EXPECT_TRUE(PlaylistBuilder::build(project, transport, nullptr, error, 0)) << error;
    EXPECT_TRUE(error.isEmpty()) << error;
}

// A copy stopped by Exit or cut short by the dialog's destruction in each
// of its phases: Exit ends it with "User abort." alone and keeps the rows of
// the audio written; destroying the dialog stops it at once, without any box,
// and leaves nothing. The open project and its audio stay until a hand-over.
TEST_F(CopyCDTest, StoppingInEachPhase)
{
    struct Case
    {
        const char* name;
        TamperingDevice::Hold hold;
        int holdAtBlock;
        const char* status;
        // status is the text shown while the read is held; an empty keptRows means Exit leaves no
        // copy.
        std::string keptRows;  // after Exit
    };
    // Holding audio at block 260 keeps track 1's 210 blocks and 260-210 = 50 of track 2; holding
    // the CD-TEXT read keeps all 510 blocks but no texts.
    const std::vector<Case> cases = {
        { "reading TOC", TamperingDevice::Hold::layout, 0, "Reading TOC...", "" },
        { "reading audio", TamperingDevice::Hold::audio, 260, "Reading audio...",
          describe({ { 1, 1, 0, 210, "" }, { 2, 1, 210, 50, "USABC2400002" } }) },
        { "reading CD-TEXT", TamperingDevice::Hold::cdText, 0, "Reading CD Text...",
          describe({ { 1, 1, 0, 210, "" }, { 2, 1, 210, 300, "USABC2400002" } }) },
    };
    disc.tracks = { { 0, 210, {}, "USABC2400001", "A", "P" }, { 0, 300, {}, "USABC2400002", "B", "P" } };
    // Written once for all cases; each pass rebuilds only the project and its audio.wav with
    // fillProject.
    ASSERT_TRUE(disc.write(drive));

    for (const auto& c : cases)
        for (const bool destroy : { true, false })
        {
            SCOPED_TRACE(juce::String(c.name) + (destroy ? ", destroyed" : ", Exit"));
            prompter.clear();
            fillProject();
            std::unique_ptr<TamperingDevice> holding;  // outlives the dialog
            auto dialog = std::make_unique<RipperDialog>(&project, cache.getFullPathName());
            ASSERT_TRUE(dialog->device);
            holding = std::make_unique<TamperingDevice>(dialog->device.get());
            holding->hold = c.hold;
            holding->holdAtBlock = c.holdAtBlock;
            dialog->device.reset(holding.get());

            dialog->buttonClicked(&dialog->startButton);
            // Waits until the job is parked in the held read, then until the status names that
            // phase.
            ASSERT_TRUE(holding->holding.wait(20000));
            ASSERT_TRUE(pumpUntil([&] { return dialog->statusEditor.getText() == c.status; }))
                << dialog->statusEditor.getText();
            EXPECT_FALSE(dialog->isIdle());
            // Depending on the phase, the copy file may already exist.
            expectProjectAsFilled(CopyFile::either);

            if (destroy)
            {
                const auto before = juce::Time::getMillisecondCounter();
                // Destroying the dialog must end the held job within 5 s, show no box and leave
                // the project, its audio and the folder as they were, copy file included.
                dialog.reset();
                EXPECT_LT(juce::Time::getMillisecondCounter() - before, 5000u);
                // Runs the loop briefly so a box queued by the ending job would be recorded before
                // the check.
                juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
                EXPECT_TRUE(prompter.shown.empty()) << prompter.messages().joinIntoString("|");
                expectProjectAsFilled();
                continue;
            }

            prompter.acknowledge();  // "User abort."
            dialog->buttonClicked(&dialog->exitButton);
            ASSERT_TRUE(pumpUntil([&] { return dialog->isIdle(); }));
            EXPECT_EQ(prompter.messages(), juce::StringArray { "User abort." });
            EXPECT_FALSE(dialog->ripSucceeded);
            // A copy that reached the audio keeps its copy file until hand-over; one stopped while
            // reading the TOC leaves none.
            expectProjectAsFilled(c.keptRows.empty() ? CopyFile::absent : CopyFile::present);
            EXPECT_EQ(dialog->hasCopy(), ! c.keptRows.empty());
            if (dialog->hasCopy())
            {
                ASSERT_TRUE(dialog->handOver([this] { project.reset(); }));
                EXPECT_EQ(describe(rowsOf(project)), c.keptRows);
                // ISRCs survive a stop, while titles stay empty without CD-TEXT.
                EXPECT_EQ(project.pregapItem->isrc, "USABC2400001");
                EXPECT_TRUE(project.items[0]->title.isEmpty());
            }
            dialog.reset();
            // Without a copy, closing the dialog leaves the old project and its audio as filled.
            if (c.keptRows.empty())
                expectProjectAsFilled();
        }
}

// A successful copy replaces the project and its audio only when it is
// handed over: the old audio.wav stays until then.
TEST_F(CopyCDTest, HandOverReplacesTheProjectAndItsAudio)
{
    // 400 blocks, then 75 of pregap and 300 of track 2: 775 blocks.
    disc.tracks = { { 0, 400, {}, "USABC2400001", "First", "Ann" }, { 75, 300, {}, "", "Second", "Bob" } };
    disc.albumTitle = "Album";
    ASSERT_TRUE(disc.write(drive));
    fillProject();
    RipperDialog dialog(&project, cache.getFullPathName());
    dialog.doRip();
    ASSERT_TRUE(dialog.ripSucceeded) << prompter.messages().joinIntoString("|");
    ASSERT_TRUE(dialog.hasCopy());
    // Before hand-over the copy sits in audio-copy.wav while the old project and audio.wav are
    // untouched.
    expectProjectAsFilled(CopyFile::present);

    bool emptied = false;
    ASSERT_TRUE(dialog.handOver([&] {
        // The project is emptied with the new audio already in place.
        emptied = true;
        EXPECT_FALSE(copyFile().exists());
        EXPECT_EQ(WavData::read(wav()).pcm.size(), (size_t) 775 * 2352);
        project.reset();
    }));
    EXPECT_TRUE(emptied);
    // A hand-over uses up the copy: hasCopy turns false, and the second handOver below returns
    // false without calling back, so the three rows stay.
    EXPECT_FALSE(dialog.hasCopy());
    EXPECT_EQ(describe(rowsOf(project)),
              describe({ { 1, 1, 0, 400, "" }, { 2, 0, 400, 75, "" }, { 2, 1, 475, 300, "" } }));
    EXPECT_EQ(project.pregapItem->isrc, "USABC2400001");
    EXPECT_EQ(project.discTitle, "Album");
    EXPECT_EQ(project.items[2]->title, "Second");
    expectAudio(775);
    // Handed over once only.
    EXPECT_FALSE(dialog.handOver([this] { project.reset(); }));
    EXPECT_EQ(project.items.size(), 3);
}

// The copy window: fixed in size with a close button only; while a copy
// runs neither its close button nor Escape closes it, and the copy goes on;
// Exit stops the copy, and the window closes by itself after "User abort.".
TEST_F(CopyCDTest, TheWindowStaysWhileTheCopyRuns)
{
    disc.tracks = { { 0, 210, {}, "", "A", "P" }, { 0, 300, {}, "", "B", "P" } };
    ASSERT_TRUE(disc.write(drive));
    std::unique_ptr<TamperingDevice> holding;
    RipperDialog dialog(&project, cache.getFullPathName());
    // Holding from block 52 keeps the job in its audio read while the window is checked below.
    holding = std::make_unique<TamperingDevice>(dialog.device.get());
    holding->hold = TamperingDevice::Hold::audio;
    holding->holdAtBlock = 52;
    dialog.device.reset(holding.get());

    DiscDialogWindow window("Copy CD", juce::Colour(0xFFF0F0F0), true);
    window.show(dialog, nullptr);
    EXPECT_EQ(window.getContentComponent(), &dialog);
    EXPECT_EQ(dialog.getHeight(), 284);
    EXPECT_FALSE(window.isResizable());
    ASSERT_NE(window.getPeer(), nullptr);
    const int style = window.getPeer()->getStyleFlags();
    EXPECT_NE(style & juce::ComponentPeer::windowHasCloseButton, 0);
    EXPECT_EQ(style & juce::ComponentPeer::windowHasMinimiseButton, 0);
    EXPECT_EQ(style & juce::ComponentPeer::windowHasMaximiseButton, 0);
    EXPECT_EQ(style & juce::ComponentPeer::windowIsResizable, 0);

    dialog.buttonClicked(&dialog.startButton);
    ASSERT_TRUE(holding->holding.wait(20000));
    // While the job holds, the close button is ignored and Escape is consumed, keyPressed
    // returning true, without closing.
    window.closeButtonPressed();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(static_cast<juce::Component&>(window).keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_TRUE(window.isVisible());
    // The loop runs briefly so a deferred close would have happened; the job is still running
    // after it.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_FALSE(dialog.isIdle());
    EXPECT_FALSE(dialog.getJob()->hasEnded());

    prompter.acknowledge();  // "User abort."
    dialog.buttonClicked(&dialog.exitButton);
    ASSERT_TRUE(pumpUntil([&] { return ! window.isVisible(); }));
    EXPECT_TRUE(dialog.isIdle());
    EXPECT_EQ(prompter.messages(), juce::StringArray { "User abort." });

    // Idle, the close button and Escape close it.
    for (const bool escape : { false, true })
    {
        // Shown again before each try; once idle, each way of closing hides the window.
        window.setVisible(true);
        if (escape)
            static_cast<juce::Component&>(window).keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
        else
            window.closeButtonPressed();
        EXPECT_FALSE(window.isVisible());
    }
}

TEST_F(CopyCDTest, MediumStatesAndStart)
{
    struct Case
    {
        const char* name;
        // Edits the parsed drive.json of the virtual drive before the dialog reads it.
        std::function<void(juce::var&)> drive;
        // False deletes the disc image files, leaving the drive with a blank medium and no disc
        // data.
        bool disc;
        juce::String status;
        bool start;
    };
    // The blank CD-R's 359849 blocks at 75 per second make about 79.97 minutes, shown as 79 min
    // free.
    const std::vector<Case> cases = {
        { "pressed CD", [](juce::var&) {}, true, "Disc contains data", true },
        { "blank CD-R", [](juce::var& d) { d.getDynamicObject()->setProperty("write", true);
                                           d.getProperty("medium", {}).getDynamicObject()->setProperty("kind", "cd-r");
                                           d.getProperty("medium", {}).getDynamicObject()->setProperty("state", "blank");
                                           d.getProperty("medium", {}).getDynamicObject()->setProperty("blocks", 359849); },
          false, "79 min free (a blank disc)", false },
        { "tray open", [](juce::var& d) { d.getDynamicObject()->setProperty("tray", "open"); }, true, "No disc", false },
        { "DVD", [](juce::var& d) { d.getProperty("medium", {}).getDynamicObject()->setProperty("kind", "dvd"); },
          true, "Wrong mediatype, insert a CD", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The drive folder is rebuilt per case, so edits to drive.json and deleted files do not
        // carry over.
        drive.deleteRecursively();
        disc = {};
        disc.tracks = { { 0, 100 } };
        ASSERT_TRUE(disc.write(drive));
        if (! c.disc)
            for (auto name : { "disc.cue", "disc.bin", "disc.cdt", "manifest.json" })
                drive.getChildFile(name).deleteFile();
        auto d = juce::JSON::parse(drive.getChildFile("drive.json"));
        c.drive(d);
        drive.getChildFile("drive.json").replaceWithText(juce::JSON::toString(d));

        RipperDialog dialog(&project, cache.getFullPathName());
        EXPECT_EQ(dialog.deviceList.getNumItems(), 1);
        EXPECT_TRUE(dialog.deviceList.getText().startsWith("(A:) - "));
        EXPECT_EQ(dialog.statusEditor.getText(), c.status);
        EXPECT_EQ(dialog.startButton.isEnabled(), c.start);
        EXPECT_TRUE(dialog.exitButton.isEnabled());
    }
}

TEST_F(CopyCDTest, NoDriveAtAll)
{
    // With no drive folder registered, the dialog finds no device and says so in one box while it
    // is built.
    Library::SetVirtualDriveFolders({});
    prompter.acknowledge();
    RipperDialog dialog(&project, cache.getFullPathName());
    EXPECT_EQ(prompter.messages(), juce::StringArray { "No CD/DVD/BD devices are available." });
    EXPECT_EQ(dialog.deviceList.getNumItems(), 0);
    EXPECT_FALSE(dialog.startButton.isEnabled());
    EXPECT_TRUE(dialog.exitButton.isEnabled());
}

TEST(RipperDialogTextTest, ReplaceInvalidChars)
{
    RecordingPrompter prompter;
    // No drive is registered, so building the dialog shows the one no-device box scripted below.
    Library::SetRealDrivesEnabled(false);
    Library::SetVirtualDriveFolders({});
    CDItem cd;
    prompter.acknowledge();  // no drive at all
    RipperDialog dialog(&cd, TestEnvironment::freshFolder("ripper-text").getFullPathName());
    // Reset by hand so only the calls below can set it.
    dialog.replacedChars = false;
    const juce::String plain(juce::CharPointer_UTF8("Plain ~ text \xc2\xa0"));
    // Plain text, the trailing two-byte character included, comes back unchanged and leaves the
    // flag false.
    EXPECT_EQ(dialog.replaceInvalidChars(plain), plain);
    EXPECT_FALSE(dialog.replacedChars);
    const juce::String in(juce::CharPointer_UTF8("A\xe2\x82\xac" "B\tC\xc3\xbf"));
    // The three-byte character and the tab each become one question mark; the last two-byte
    // character stays.
    EXPECT_EQ(dialog.replaceInvalidChars(in), juce::String(juce::CharPointer_UTF8("A?B?C\xc3\xbf")));
    EXPECT_TRUE(dialog.replacedChars);
    // The input is left as it was; the replacement comes back as a new string.
    EXPECT_EQ(in, juce::String(juce::CharPointer_UTF8("A\xe2\x82\xac" "B\tC\xc3\xbf")));
}
