// The burn dialog over the real recording layer and virtual recorder
// folders: layout and CD-TEXT, the display texts, the failure reports, and
// whole burns of a finished project read back through libcdio.
#include <cdio/cdio.h>
#include <cdio/cdtext.h>
#include <libburn/libburn.h>

#include "app/DDPOpenCommand.h"
#include "app/DDPOpenJob.h"

#include "app/QuitRequest.h"
#include "support/MainComponentFixture.h"
#include "support/MessagePump.h"
#include "editor/CustomGridModel.h"
#include "support/VirtualRecorder.h"

#include "disckit/KitTypes.h"
#include "disckit/ICDIndexList.h"
#include "disckit/ICDSession.h"
#include "disckit/ICDText.h"
#include "disckit/ICDTrack.h"
#include "disckit/ICDTrackList.h"
#include "disckit/IDevice.h"
#include "disckit/Library.h"
#include "recorder/AudioBurnerDialog.h"
#include "recorder/DiscDialogWindow.h"
#include "model/ISOfile.h"
#include "model/OpenedCDText.h"
#include "support/ForeignDDPSet.h"
#include "recorder/BurnRenderer.h"
#include "recorder/BurnLayout.h"
#include "recorder/BurnPlan.h"
#include "recorder/KitRef.h"
#include "app/TrackWavExport.h"
#include "model/Dither.h"
#include "support/WavData.h"

namespace
{
bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 30000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return true;
}

juce::String fromUTF16(const char16_t* text)
{
    return text == nullptr ? juce::String()
                           : juce::String(juce::CharPointer_UTF16(
                               reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(text)));
}

// The temporary files of the burn in the folder, sorted, separated by commas.
juce::String tempFiles(const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles(juce::File::findFiles, false, "_temp*"))
        names.add(f.getFileName());
    names.sort(false);
    return names.joinIntoString(",");
}

IndexItemPtr row(int track, int index, int start, int length, int indexOffset = 0)
{
    auto r = makeIndexItem();
    r->track = track;
    r->index = index;
    r->start = CDDuration(start);
    r->length = CDDuration(length);
    r->indexOffset = indexOffset;
    return r;
}

// Tests of the dialog own the recorder list: no real drive, only the given folders.
struct BurnDialog : MainComponentFixture
{
    juce::File cache;

    void SetUp() override
    {
        MainComponentFixture::SetUp();
        disckit::Library::SetRealDrivesEnabled(false);
        disckit::Library::SetVirtualDriveFolders({});
        cache = TestEnvironment::freshFolder("burn-cache");
    }

    void TearDown() override
    {
        disckit::Library::SetVirtualDriveFolders({});
        MainComponentFixture::TearDown();
    }

    static void useDrives(const juce::Array<juce::File>& drives)
    {
        std::vector<std::string> paths;
        for (const auto& d : drives)
            paths.push_back(d.getFullPathName().toStdString());
        disckit::Library::SetVirtualDriveFolders(paths);
    }

    std::unique_ptr<AudioBurnerDialog> makeDialog()
    {
        return std::make_unique<AudioBurnerDialog>(&cd(), cache);
    }

    // Two tracks with text, ISRCs and an MCN, finished into its DDP image set.
    // With indexPoint, track 2 gets an index 2 one second after its index 1.
    void finishedProject(bool text = true, bool indexPoint = false)
    {
        ASSERT_TRUE(import({ tone("one.wav", 44100 * 3 + 100), tone("two.wav", 44100 * 2 + 7) }, -1, text));
        if (indexPoint)
        {
            auto track2 = cd().getItem(3);
            ASSERT_EQ(track2->index, 1);
            auto index2 = copyIndexItem(*track2);
            index2->index = 2;
            index2->indexOffset = 0;
            index2->title = {};
            index2->length = CDDuration(track2->length.getTimeInFrames() - 75);
            index2->fileOffset = CDDuration(track2->fileOffset.getTimeInFrames() + 75);
            track2->length = CDDuration(75);
            track2->leftoverSamples = 0;
            cd().items.add(index2);
            main->gridModel->renumberItems();
        }
        cd().getItem(0)->isrc = "GBAAA2400001";
        cd().getItem(2)->isrc = "GBAAA2400002";
        if (text)
        {
            cd().discTitle = "Album";
            cd().discPerformer = "Band";
            cd().genre = 9;
        }
        cd().mcn = "4006381333931";
        ASSERT_TRUE(main->finishProject()) << prompter.messages().joinIntoString("\n");
        prompter.clear();
    }

    // Presses Start and waits for the job to end, which ends with one box:
    // "Test CD is ready!" or the failure.
    void start(AudioBurnerDialog& dialog)
    {
        prompter.acknowledge();
        ASSERT_TRUE(dialog.startButton->isEnabled()) << dialog.statusEditor->getText();
        dialog.buttonClicked(dialog.startButton.get());
        ASSERT_FALSE(dialog.isIdle());
        ASSERT_TRUE(pumpUntil([&] { return dialog.isIdle(); }));
        EXPECT_FALSE(dialog.getJob().isRunning());
    }

    juce::File image() const { return main->getState().getWorkingFolder().getChildFile("IMAGE.DAT"); }
};
} // namespace

//==============================================================================
TEST_F(BurnDialog, LayoutAndCDTextOfTheWorkedExample)
{
    cd().items.clear();
    cd().pregapItem->isrc = "GBAAA2400001";
    auto r1 = row(1, 1, 150, 1000, 10);
    r1->title = "T1";
    r1->performer = "P1";
    r1->songwriter = "S1";
    r1->composer = "C1";
    r1->arranger = "A1";
    r1->message = "M1";
    auto r2 = row(2, 0, 1160, 150);
    r2->isrc = "GBAAA2400002";
    auto r3 = row(2, 1, 1310, 2000);
    r3->title = "T2";
    auto r4 = row(2, 2, 3310, 500);
    cd().items.addArray({ r1, r2, r3, r4 });

    prompter.acknowledge();  // no recorder: "No CD/DVD/BD devices are available."
    auto dialog = makeDialog();
    auto session = dialog->CreateAudioSession();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->GetSessionType(), 0);
    EXPECT_STREQ(session->GetMCN(), "");
    auto* tracks = session->GetTracks();
    ASSERT_EQ(tracks->GetCount(), 2);
    struct Expected
    {
        int start, index1, end;
        std::vector<int> indexes;
        const char* isrc;
    };
    const Expected expected[] = { { 0, 0, 1009, {}, "GBAAA2400001" }, { 1010, 1160, 3659, { 2000 }, "GBAAA2400002" } };
    for (int t = 0; t < 2; ++t)
    {
        auto* track = tracks->GetItem(t);
        EXPECT_EQ(track->GetTrackType(), 0);
        EXPECT_EQ(track->GetStart(), expected[t].start);
        EXPECT_EQ(track->GetIndex1Start(), expected[t].index1);
        EXPECT_EQ(track->GetIndex1End(), expected[t].end);
        EXPECT_EQ(track->GetEnd(), expected[t].end);
        EXPECT_STREQ(track->GetISRC(), expected[t].isrc);
        std::vector<int> indexes;
        for (int i = 0; i < track->GetIndexes()->GetCount(); ++i)
            indexes.push_back(track->GetIndexes()->GetItem(i));
        EXPECT_EQ(indexes, expected[t].indexes);
        track->Release();
    }

    // Leftover samples on the last row: the last track ends one frame later.
    r4->leftoverSamples = 300;
    session = dialog->CreateAudioSession();
    KitRef<disckit::ICDTrack> last(session->GetTracks()->GetItem(1));
    EXPECT_EQ(last->GetEnd(), 3660);
    EXPECT_EQ(last->GetIndex1End(), 3660);

    // CD-TEXT: ISRC items per track start, texts per index-1 row, the disc's items.
    cd().language = 9;
    KitRef<disckit::ICDText> text(disckit::Library::CreateCDText());
    dialog->SetCDText(*text.get());
    EXPECT_EQ(text->GetCodePage(), 1);
    EXPECT_EQ(text->GetLanguage(), 9);
    const struct
    {
        int pack, track;
        const char* value;
    } items[] = {
        { 0x8E, 1, "GBAAA2400001" }, { 0x8E, 2, "GBAAA2400002" }, { 0x80, 1, "T1" }, { 0x81, 1, "P1" },
        { 0x82, 1, "S1" },           { 0x83, 1, "C1" },           { 0x84, 1, "A1" }, { 0x85, 1, "M1" },
        { 0x80, 2, "T2" },           { 0x81, 2, "" },             { 0x87, 0, "0" },  { 0x8E, 0, "" },
        { 0x80, 0, "" },
    };
    for (const auto& i : items)
        EXPECT_EQ(fromUTF16(text->GetItem(i.pack, i.track)), juce::String(i.value)) << std::hex << i.pack << " " << i.track;
}

// The session layout straight from a plan: track starts at their pauses,
// index 1, the index points relative to index 1, the ends, the padding.
TEST(BurnLayoutTest, SessionLayoutOfPlans)
{
    struct Row
    {
        int track, index, start, length, indexOffset;
    };
    struct Track
    {
        int start, index1, end;
        std::vector<int> indexes;
    };
    const struct
    {
        const char* name;
        std::vector<Row> rows;
        bool padded;
        std::vector<Track> tracks;
    } cases[] = {
        { "one track", { { 1, 1, 150, 1000, 0 } }, false, { { 0, 0, 999, {} } } },
        { "padded last frame", { { 1, 1, 150, 1000, 0 } }, true, { { 0, 0, 1000, {} } } },
        { "index points", { { 1, 1, 150, 100, 0 }, { 1, 2, 250, 100, 0 }, { 1, 3, 350, 50, 0 } }, false,
          { { 0, 0, 249, { 100, 200 } } } },
        { "pause and offset",
          { { 1, 1, 150, 300, 5 }, { 2, 0, 455, 75, 0 }, { 2, 1, 530, 200, 0 }, { 3, 1, 730, 10, 0 } }, false,
          { { 0, 0, 304, {} }, { 305, 380, 579, {} }, { 580, 580, 589, {} } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        BurnPlan plan;
        for (const auto& r : c.rows)
            plan.rows.add(row(r.track, r.index, r.start, r.length, r.indexOffset));
        plan.lastRowPadded = c.padded;
        plan.mcn = "4006381333931";
        const auto session = BurnLayout::createAudioSession(plan);
        EXPECT_STREQ(session->GetMCN(), "4006381333931");
        auto* tracks = session->GetTracks();
        ASSERT_EQ(tracks->GetCount(), (int) c.tracks.size());
        for (int t = 0; t < (int) c.tracks.size(); ++t)
        {
            KitRef<disckit::ICDTrack> track(tracks->GetItem(t));
            EXPECT_EQ(track->GetStart(), c.tracks[(size_t) t].start) << t;
            EXPECT_EQ(track->GetIndex1Start(), c.tracks[(size_t) t].index1) << t;
            EXPECT_EQ(track->GetEnd(), c.tracks[(size_t) t].end) << t;
            std::vector<int> indexes;
            for (int i = 0; i < track->GetIndexes()->GetCount(); ++i)
                indexes.push_back(track->GetIndexes()->GetItem(i));
            EXPECT_EQ(indexes, c.tracks[(size_t) t].indexes) << t;
        }
    }
}

// The plan is a copy: what the user edits while a job runs does not reach it.
TEST_F(BurnDialog, PlanIsACopyOfTheProject)
{
    cd().items.clear();
    auto r1 = row(1, 1, 150, 1000);
    r1->title = "Before";
    cd().items.add(r1);
    const auto plan = BurnPlan::of(cd());
    r1->title = "After";
    r1->length = CDDuration(10);
    cd().discTitle = "Later";
    ASSERT_EQ(plan.rows.size(), 1);
    EXPECT_EQ(plan.rows[0]->title, "Before");
    EXPECT_EQ(plan.rows[0]->length.getTimeInFrames(), 1000);
    EXPECT_EQ(plan.cdTextItems.at({ disckit::CDTextTitle, 0 }), u"");
    EXPECT_TRUE(plan.writeCDText);
}

// An opened set's stream goes into the plan as lead-in packs (without the
// file's closing zero byte) when it can go there as it is; a damaged one
// leaves the program's own CD-TEXT. Either way the burn writes CD-TEXT.
TEST_F(BurnDialog, PlanTakesAnOpenedStreamOnlyAsALeadInTakesIt)
{
    cd().items.clear();
    cd().items.add(row(1, 1, 150, 1000));
    ASSERT_FALSE(CDTextCodec::hasCDText(cd()));
    CDTextCodec::Bytes packs;
    {
        CDItem other;
        other.reset();
        other.items.add(row(1, 1, 150, 1000));
        other.discTitle = "Opened";
        packs = CDTextCodec::projectPacks(other);
    }
    juce::MemoryBlock stream(packs.data(), packs.size());
    stream.append("", 1);

    cd().originalCDText = stream;
    auto plan = BurnPlan::of(cd());
    EXPECT_EQ(plan.cdTextPacks, packs);
    EXPECT_TRUE(plan.writeCDText);
    EXPECT_TRUE(BurnPlan::carriesCDText(cd()));

    static_cast<char*>(stream.getData())[18 + 5] ^= 0x01;  // a CRC no longer matches
    cd().originalCDText = stream;
    plan = BurnPlan::of(cd());
    EXPECT_TRUE(plan.cdTextPacks.empty());
    EXPECT_FALSE(plan.writeCDText);
    EXPECT_FALSE(BurnPlan::carriesCDText(cd()));
    cd().originalCDText.reset();
}

TEST_F(BurnDialog, DisplayTexts)
{
    // Medium states.
    EXPECT_EQ(AudioBurnerDialog::mediumText(0, true, 1, 355500), "79 min free (a blank disc)");
    EXPECT_EQ(AudioBurnerDialog::mediumText(0, true, 0, 0), "Insert a blank disc");
    EXPECT_EQ(AudioBurnerDialog::mediumText(0, true, 1, 0), "Insert a blank disc");
    EXPECT_EQ(AudioBurnerDialog::mediumText(0, false, 1, 2000000), "Wrong mediatype, insert a CD");
    EXPECT_EQ(AudioBurnerDialog::mediumText(0x023A00, false, -1, 0), "No disc");

    // Times, remaining time and speed.
    EXPECT_EQ(AudioBurnerDialog::remainingText(0.4, 120000), "00:03:00");
    EXPECT_EQ(AudioBurnerDialog::remainingText(0.0, 120000), "00:00:00");
    EXPECT_EQ(AudioBurnerDialog::remainingText(0.0001, 10000000), "00:00:00");  // estimate beyond 10 hours
    EXPECT_EQ(AudioBurnerDialog::timeText(25.0 * 3600000 + 61000), "01:01:01");
    EXPECT_EQ(AudioBurnerDialog::speedText(7056, false), "40.0 x");
    EXPECT_EQ(AudioBurnerDialog::speedText(2770, true), "2.0 x");

    // Status tables.
    const juce::StringArray audio { "Initializing...", "Initializing audio decoder...", "Initializing device...",
                                    "Decoding audio...", "Writing...", "Writing lead-out...", "unexpected status" };
    for (int s = 0; s < audio.size(); ++s)
        EXPECT_EQ(AudioBurnerDialog::TranslateAudioCDStatus(s), audio[s]);
    EXPECT_EQ(AudioBurnerDialog::TranslateAudioCDStatus(-1), "unexpected status");
    const juce::StringArray data { "Building image header...", "Writing image header...", "Writing image...",
                                   "Caching small files...", "Caching network files...", "Caching CDROM files...",
                                   "Initializing and writing lead-in...", "Writing...",
                                   "Writing lead-out and flushing cache...", "Unknown status..." };
    for (int s = 0; s < data.size(); ++s)
        EXPECT_EQ(AudioBurnerDialog::TranslateDataDiscStatus(s), data[s]);
}

TEST_F(BurnDialog, ControlsSizeAndMediumStatesOfVirtualRecorders)
{
    // One folder per medium state; the dialog shows each as its recorder is chosen.
    const struct
    {
        const char* name;
        const char* json;
        const char* status;
        bool start;
    } cases[] = {
        { "blank", R"({"medium":{"kind":"cd-r","blocks":355500,"state":"blank"}})", "79 min free (a blank disc)", true },
        { "written", R"({"medium":{"kind":"cd-r","blocks":355500,"state":"closed"}})", "Insert a blank disc", false },
        { "dvd", R"({"medium":{"kind":"dvd","blocks":2295104,"state":"blank"}})", "Wrong mediatype, insert a CD", false },
        { "empty", R"({"medium":{"kind":"none"}})", "No disc", false },
        { "open-tray", R"({"tray":"open"})", "No disc", false },
    };
    juce::Array<juce::File> drives;
    for (const auto& c : cases)
        drives.add(vrec::makeDrive(juce::String("burn-state-") + c.name,
                                   juce::String(R"({"name":"Drive )") + c.name + "\"," + juce::String(c.json).substring(1)));
    useDrives(drives);

    auto dialog = makeDialog();
    EXPECT_EQ(dialog->getWidth(), 430);
    EXPECT_EQ(dialog->getHeight(), 344);
    EXPECT_TRUE(prompter.shown.empty()) << prompter.messages().joinIntoString("\n");
    ASSERT_EQ(dialog->deviceList->getNumItems(), (int) std::size(cases));
    EXPECT_EQ(dialog->deviceList->getItemText(0), "(A:) - Drive blank");
    EXPECT_EQ(dialog->deviceList->getItemText(1), "(B:) - Drive written");
    EXPECT_EQ(dialog->speedDisplay->getText(), "0.0 x");
    EXPECT_EQ(dialog->elapsedDisplay->getText(), "00:00:00");
    EXPECT_EQ(dialog->startButton->getTooltip(), "Start burning");
    EXPECT_EQ(dialog->exitButton->getTooltip(), "Exit this dialog");
    EXPECT_TRUE(dialog->refreshTimerRunning());
    EXPECT_EQ(dialog->refreshInterval(), 5000);

    for (int i = 0; i < (int) std::size(cases); ++i)
    {
        dialog->deviceList->setSelectedItemIndex(i, juce::dontSendNotification);
        dialog->comboBoxChanged(dialog->deviceList.get());
        EXPECT_EQ(dialog->statusEditor->getText(), cases[i].status) << cases[i].name;
        EXPECT_EQ(dialog->startButton->isEnabled(), cases[i].start) << cases[i].name;
        EXPECT_TRUE(dialog->exitButton->isEnabled());
        EXPECT_TRUE(dialog->ejectButton->isEnabled());
    }
}

TEST_F(BurnDialog, NoRecorderAndARecorderInUse)
{
    {
        prompter.acknowledge();
        auto dialog = makeDialog();
        EXPECT_EQ(prompter.messages(), juce::StringArray { "No CD/DVD/BD devices are available." });
        EXPECT_EQ(prompter.titles(), juce::StringArray { "Error!" });
        EXPECT_EQ(dialog->deviceList->getNumItems(), 0);
        EXPECT_EQ(dialog->deviceList->getTextWhenNoChoicesAvailable(), "(no choices)");
        EXPECT_FALSE(dialog->startButton->isEnabled());
        EXPECT_TRUE(dialog->exitButton->isEnabled());
        EXPECT_FALSE(dialog->refreshTimerRunning());
    }
    prompter.clear();

    // Listed, but another program holds it: no exclusive open.
    useDrives({ vrec::makeDrive("burn-in-use", R"({"faults":{"inUse":true}})") });
    auto dialog = makeDialog();
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(dialog->deviceList->getNumItems(), 1);
    EXPECT_EQ(dialog->getDevice(), nullptr);
    EXPECT_EQ(dialog->statusEditor->getText(), "Invalid device index");
    EXPECT_FALSE(dialog->startButton->isEnabled());
}

TEST_F(BurnDialog, TwoRecordersChoosingTheSecondReleasesTheFirst)
{
    const auto first = vrec::makeDrive("burn-first", R"({"name":"First","maxWriteKB":7056})");
    const auto second = vrec::makeDrive(
        "burn-second", R"({"name":"Second","maxWriteKB":1764,"medium":{"kind":"cd-rw","blocks":222750,"state":"blank"}})");
    useDrives({ first, second });
    auto dialog = makeDialog();
    EXPECT_EQ(dialog->statusEditor->getText(), "79 min free (a blank disc)");
    EXPECT_EQ(dialog->getWriteSpeed(), 7056);

    dialog->deviceList->setSelectedItemIndex(1, juce::dontSendNotification);
    dialog->comboBoxChanged(dialog->deviceList.get());
    EXPECT_EQ(dialog->statusEditor->getText(), "49 min free (a blank disc)");
    EXPECT_EQ(dialog->getWriteSpeed(), 1764);

    // The first recorder is free again: another program could open it exclusively.
    vrec::Opened other;
    vrec::open(other, 0, true);
    EXPECT_NE(other.device, nullptr);
}

//==============================================================================
// The failure table: each case a recorder or a project that makes one box.
TEST_F(BurnDialog, FailuresEachShowTheirBoxAndLeaveNoTemporaryFiles)
{
    finishedProject();
    const struct
    {
        const char* name;
        const char* json;
        const char* title;
        const char* message;  // empty: the layer's own text
        bool audioKept;       // the rendered WAV is kept for the next Start
    } cases[] = {
        { "sao", R"({"faults":{"refuseSAO":true}})", "Error!", "SAO recording mode not supported by drive.", false },
        { "errno", R"({"faults":{"failAtBlock":100,"errno":5}})", "Error!", "System Error: 0x000005", true },
        { "sense", R"({"faults":{"failAtBlock":100,"sense":199680}})", "Error!", "IDevice Error: 0x030c00", true },
        { "sense2", R"({"faults":{"failAtBlock":10,"sense":336896}})", "Error!", "IDevice Error: 0x052400", true },
        { "short", R"({"faults":{"shortWrite":true}})", "Error!", "", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto drive = vrec::makeDrive(juce::String("burn-fail-") + c.name, c.json);
        useDrives({ drive });
        prompter.clear();
        {
            auto dialog = makeDialog();
            start(*dialog);
            ASSERT_EQ(prompter.shown.size(), 1u) << prompter.messages().joinIntoString("\n");
            EXPECT_EQ(prompter.shown[0].title, c.title);
            EXPECT_EQ(prompter.shown[0].icon, Prompter::Icon::warning);
            if (*c.message != 0)
                EXPECT_EQ(prompter.shown[0].message, c.message);
            else
                EXPECT_TRUE(prompter.shown[0].message.isNotEmpty());
            EXPECT_FALSE(dialog->burnSucceeded);
            EXPECT_FALSE(dialog->closeRequested);
            EXPECT_EQ(dialog->getJob().hasAudioJob(), c.audioKept);
            EXPECT_EQ(tempFiles(cache), juce::String(c.audioKept ? "_tempaudio.wav" : ""));
        }
        EXPECT_TRUE(tempFiles(cache).isEmpty());  // the dialog's end removes them
    }
}

TEST_F(BurnDialog, SourceThatCannotBeReadIsRefusedWithItsNameAndNothingIsWritten)
{
    finishedProject();
    const auto drive = vrec::makeDrive("burn-missing");
    useDrives({ drive });
    // The finished image loses its end: the last track's audio is missing.
    {
        juce::FileOutputStream shorten(image());
        ASSERT_TRUE(shorten.openedOk());
        shorten.setPosition(image().getSize() / 2);
        shorten.truncate();
    }
    auto dialog = makeDialog();
    start(*dialog);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].title, "Error!");
    EXPECT_TRUE(prompter.shown[0].message.contains(image().getFullPathName())) << prompter.shown[0].message;
    EXPECT_TRUE(tempFiles(cache).isEmpty());
    EXPECT_FALSE(drive.getChildFile("disc.bin").exists());
    EXPECT_FALSE(dialog->getJob().hasAudioJob());

    // A source gone altogether.
    prompter.clear();
    image().deleteFile();
    dialog->UpdateDeviceInformation();  // the refresh enables Start again
    start(*dialog);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].message.contains(image().getFullPathName())) << prompter.shown[0].message;
    EXPECT_FALSE(drive.getChildFile("disc.bin").exists());
}

TEST_F(BurnDialog, StopDuringRenderingShowsUserAbortAndRendersAgainNextTime)
{
    finishedProject();
    const auto drive = vrec::makeDrive("burn-stop-render");
    useDrives({ drive });
    auto dialog = makeDialog();
    // Exit before the first row is done: nothing is on the disc yet, so no
    // question; the render stops at its first check.
    prompter.acknowledge();
    dialog->buttonClicked(dialog->startButton.get());
    dialog->buttonClicked(dialog->exitButton.get());
    ASSERT_TRUE(pumpUntil([&] { return dialog->isIdle(); }));
    EXPECT_EQ(prompter.titles(), juce::StringArray { "Ready!" });
    EXPECT_EQ(prompter.messages(), juce::StringArray { "User abort." });
    EXPECT_EQ(dialog->statusEditor->getText(), "Writing stopped.");
    EXPECT_TRUE(tempFiles(cache).isEmpty());
    EXPECT_FALSE(dialog->getJob().hasAudioJob());
    EXPECT_FALSE(drive.getChildFile("disc.bin").exists());
    dialog->UpdateDeviceInformation();  // the blank is untouched
    EXPECT_EQ(dialog->statusEditor->getText(), "79 min free (a blank disc)");

    prompter.clear();
    start(*dialog);
    EXPECT_EQ(prompter.titles(), juce::StringArray { "Test CD is ready!" });
    EXPECT_TRUE(dialog->burnSucceeded);
    EXPECT_EQ(dialog->statusEditor->getText(), "Test CD written.");
}

// Exit while the disc is written asks first; "Continue" leaves the write
// alone, "Stop" stops it and the displays say so.
TEST_F(BurnDialog, ExitDuringAWriteAsksAndTheDisplaysTellTheEnd)
{
    finishedProject();
    const struct
    {
        const char* answer;
        bool written;
        const char* status;
        const char* mediumAfter;
    } cases[] = {
        { "Continue", true, "Test CD written.", "No disc" },  // the tray opens after a success
        { "Stop", false, "Writing stopped.", "Damaged disc, insert a blank disc" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.answer);
        prompter.clear();
        const auto drive = vrec::makeDrive(juce::String("burn-exit-") + c.answer, R"({"writeKBps":700})");
        useDrives({ drive });
        auto dialog = makeDialog();
        dialog->buttonClicked(dialog->startButton.get());
        EXPECT_EQ(dialog->exitButton->getTooltip(), "Stop writing");
        ASSERT_TRUE(pumpUntil([&] { return dialog->statusEditor->getText() == "Writing..." && dialog->progress > 0.05; }));
        EXPECT_FALSE(dialog->startButton->isEnabled());
        EXPECT_TRUE(dialog->exitButton->isEnabled());
        EXPECT_TRUE(dialog->speedDisplay->getText().endsWith(" x"));
        EXPECT_NE(dialog->speedDisplay->getText(), "0.0 x");

        prompter.answer(c.answer);
        prompter.acknowledge();  // "Test CD is ready!", or the layer's text for the stopped write
        dialog->buttonClicked(dialog->exitButton.get());
        ASSERT_GE(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].message, "Stop writing? The disc in the recorder will be unusable.");
        EXPECT_EQ(prompter.shown[0].buttons, (juce::StringArray { "Stop", "Continue" }));
        EXPECT_EQ(prompter.shown[0].escapeKeyButton, 1);  // Escape keeps writing
        EXPECT_FALSE(dialog->isIdle());  // the window still may not close

        ASSERT_TRUE(pumpUntil([&] { return dialog->isIdle(); }));
        EXPECT_EQ(dialog->burnSucceeded, c.written);
        EXPECT_EQ(dialog->closeRequested, c.written);
        EXPECT_EQ(dialog->statusEditor->getText(), c.status);
        EXPECT_EQ(dialog->speedDisplay->getText(), "0.0 x");
        EXPECT_EQ(dialog->remainingDisplay->getText(), "00:00:00");
        EXPECT_EQ(dialog->progress, 0.0);
        EXPECT_EQ(dialog->exitButton->getTooltip(), "Exit this dialog");
        EXPECT_TRUE(dialog->refreshTimerRunning());
        EXPECT_TRUE(dialog->ejectButton->isEnabled());  // the tray can move at once
        EXPECT_TRUE(dialog->closeButton->isEnabled());
        EXPECT_FALSE(dialog->startButton->isEnabled());
        ASSERT_EQ(prompter.shown.size(), 2u) << prompter.messages().joinIntoString("\n");
        if (c.written)
        {
            EXPECT_EQ(prompter.shown[1].title, "Test CD is ready!");
            juce::MemoryBlock disc, master;
            ASSERT_TRUE(drive.getChildFile("disc.bin").loadFileAsData(disc));
            ASSERT_TRUE(image().loadFileAsData(master));
            ASSERT_EQ(disc.getSize() + 150 * 2352, master.getSize());
            EXPECT_EQ(memcmp(disc.getData(), (const char*) master.getData() + 150 * 2352, disc.getSize()), 0);
        }
        else
        {
            EXPECT_EQ(prompter.shown[1].title, "Error!");
            EXPECT_NE(prompter.shown[1].message, "User abort.");
            EXPECT_TRUE(prompter.shown[1].message.isNotEmpty());
            EXPECT_FALSE(drive.getChildFile("disc.bin").exists());
        }

        // The next refresh names the disc left in the recorder.
        dialog->UpdateDeviceInformation();
        EXPECT_EQ(dialog->statusEditor->getText(), c.mediumAfter);
        EXPECT_FALSE(dialog->startButton->isEnabled());
        if (! c.written)
        {
            // Out and in again: the dialog no longer knows the disc.
            dialog->buttonClicked(dialog->ejectButton.get());
            EXPECT_EQ(dialog->statusEditor->getText(), "No disc");
            dialog->buttonClicked(dialog->closeButton.get());
            EXPECT_EQ(dialog->statusEditor->getText(), "Insert a blank disc");
        }
    }
}

// The user takes his time over the question while the write ends: the
// dialog keeps its window until the answer, then shows the written disc.
TEST_F(BurnDialog, AWriteThatEndsWhileTheStopQuestionIsOpenEndsAfterTheAnswer)
{
    finishedProject();
    const auto drive = vrec::makeDrive("burn-slow-answer", R"({"writeKBps":700})");
    useDrives({ drive });
    auto dialog = makeDialog();

    // Shows the stop question only after the job has ended, as a modal box
    // whose loop runs the job's messages would.
    struct SlowPrompter : Prompter
    {
        RecordingPrompter& inner;
        std::function<void()> whileAsked;
        explicit SlowPrompter(RecordingPrompter& p) : inner(p) {}
        Reply show(const Request& r) override
        {
            if (r.message == AudioBurnerDialog::stopQuestion)
                whileAsked();
            return inner.show(r);
        }
        juce::Array<juce::File> chooseFilesToOpen(const juce::String& t, const juce::File& f, const juce::String& p) override
        {
            return inner.chooseFilesToOpen(t, f, p);
        }
        juce::File chooseFileToSave(const juce::String& t, const juce::String& p) override
        {
            return inner.chooseFileToSave(t, p);
        }
    } slow(prompter);
    bool endedWhileAsked = false;
    slow.whileAsked = [&] {
        ASSERT_TRUE(pumpUntil([&] { return ! dialog->getJob().isRunning(); }));
        endedWhileAsked = ! dialog->isIdle() && dialog->statusEditor->getText() != "Test CD written.";
    };
    Prompter::install(&slow);

    dialog->buttonClicked(dialog->startButton.get());
    ASSERT_TRUE(pumpUntil([&] { return dialog->statusEditor->getText() == "Writing..." && dialog->progress > 0.05; }));
    prompter.answer("Stop");
    prompter.acknowledge();  // "Test CD is ready!"
    dialog->buttonClicked(dialog->exitButton.get());
    Prompter::install(&prompter);

    EXPECT_TRUE(endedWhileAsked);
    EXPECT_TRUE(dialog->isIdle());
    EXPECT_EQ(prompter.titles(), (juce::StringArray { "Warning!", "Test CD is ready!" }));
    EXPECT_EQ(dialog->statusEditor->getText(), "Test CD written.");
    EXPECT_TRUE(dialog->burnSucceeded);
    EXPECT_TRUE(drive.getChildFile("disc.cue").existsAsFile());
}

// A tray moved with Eject or Close shows its new state at once, not at the
// next tick of the refresh.
TEST_F(BurnDialog, TrayButtonsRefreshTheMediumAtOnce)
{
    useDrives({ vrec::makeDrive("burn-tray", R"({"tray":"open"})") });
    auto dialog = makeDialog();
    EXPECT_EQ(dialog->statusEditor->getText(), "No disc");
    EXPECT_FALSE(dialog->startButton->isEnabled());
    dialog->buttonClicked(dialog->closeButton.get());
    EXPECT_EQ(dialog->statusEditor->getText(), "79 min free (a blank disc)");
    EXPECT_TRUE(dialog->startButton->isEnabled());
    dialog->buttonClicked(dialog->ejectButton.get());
    EXPECT_EQ(dialog->statusEditor->getText(), "No disc");
    EXPECT_FALSE(dialog->startButton->isEnabled());
}

TEST_F(BurnDialog, SecondStartAfterAFailedWriteReusesTheRenderedWav)
{
    finishedProject();
    const auto drive = vrec::makeDrive("burn-retry", R"({"faults":{"failAtBlock":50,"errno":5}})");
    useDrives({ drive });
    auto dialog = makeDialog();
    start(*dialog);
    EXPECT_EQ(prompter.messages(), juce::StringArray { "System Error: 0x000005" });
    ASSERT_TRUE(dialog->getJob().tempWavFile().existsAsFile());

    // A new blank and no fault; the sources are gone, so only the kept WAV can be written.
    vrec::makeDrive("burn-retry");
    image().deleteFile();
    prompter.clear();
    dialog->UpdateDeviceInformation();
    start(*dialog);
    EXPECT_EQ(prompter.titles(), juce::StringArray { "Test CD is ready!" }) << prompter.messages().joinIntoString("\n");
    EXPECT_TRUE(dialog->burnSucceeded);
    EXPECT_TRUE(drive.getChildFile("disc.bin").existsAsFile());
}

//==============================================================================
TEST_F(BurnDialog, BurntDiscEqualsTheFinishedImageAndReadsBackThroughLibcdio)
{
    finishedProject(true, true);
    ASSERT_EQ(cd().getItemSize(), 5);
    ASSERT_EQ(cd().getItem(4)->index, 2);
    const auto drive = vrec::makeDrive("burn-whole");
    useDrives({ drive });
    auto dialog = makeDialog();
    EXPECT_TRUE(dialog->writesCDText());
    start(*dialog);
    ASSERT_EQ(prompter.titles(), juce::StringArray { "Test CD is ready!" }) << prompter.messages().joinIntoString("\n");
    EXPECT_EQ(prompter.shown[0].message,
              "Before proceeding to Step 3, Upload, please listen through the entire test CD carefully.");
    EXPECT_EQ(prompter.shown[0].icon, Prompter::Icon::info);
    EXPECT_TRUE(dialog->burnSucceeded);
    EXPECT_TRUE(dialog->closeRequested);  // closes itself after the box

    // The bin is the image from its frame 150 on, byte for byte.
    juce::MemoryBlock disc, master;
    ASSERT_TRUE(drive.getChildFile("disc.bin").loadFileAsData(disc));
    ASSERT_TRUE(image().loadFileAsData(master));
    ASSERT_EQ(disc.getSize() + 150 * 2352, master.getSize());
    EXPECT_EQ(memcmp(disc.getData(), (const char*) master.getData() + 150 * 2352, disc.getSize()), 0);

    // Track starts, pregaps, ISRCs, MCN and CD-TEXT through libcdio.
    CdIo_t* p = cdio_open(drive.getChildFile("disc.cue").getFullPathName().toRawUTF8(), DRIVER_BINCUE);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(cdio_get_num_tracks(p), 2);
    const auto track2 = cd().getItem(3);  // track 2's index-1 row
    const auto pause2 = cd().getItem(2);
    ASSERT_EQ(track2->track, 2);
    ASSERT_EQ(track2->index, 1);
    EXPECT_EQ(cdio_get_track_lsn(p, 1), 0);
    EXPECT_EQ(cdio_get_track_lsn(p, 2), track2->start.getTimeInFrames() - 150);
    EXPECT_EQ(cdio_get_track_pregap_lsn(p, 2), pause2->start.getTimeInFrames() - 150);
    const char* isrcs[] = { "GBAAA2400001", "GBAAA2400002" };
    for (int t = 1; t <= 2; ++t)
    {
        char* isrc = cdio_get_track_isrc(p, (track_t) t);
        ASSERT_NE(isrc, nullptr);
        EXPECT_STREQ(isrc, isrcs[t - 1]);
        cdio_free(isrc);
    }
    char* mcn = cdio_get_mcn(p);
    ASSERT_NE(mcn, nullptr);
    EXPECT_STREQ(mcn, "4006381333931");
    cdio_free(mcn);
    cdtext_t* text = cdio_get_cdtext(p);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(cdtext_get_const(text, CDTEXT_FIELD_TITLE, 0), "Album");
    EXPECT_STREQ(cdtext_get_const(text, CDTEXT_FIELD_PERFORMER, 0), "Band");
    EXPECT_STREQ(cdtext_get_const(text, CDTEXT_FIELD_TITLE, 1), cd().getItem(1)->title.toRawUTF8());
    EXPECT_STREQ(cdtext_get_const(text, CDTEXT_FIELD_TITLE, 2), track2->title.toRawUTF8());
    EXPECT_STREQ(cdtext_get_const(text, CDTEXT_FIELD_ISRC, 2), "GBAAA2400002");
    EXPECT_STREQ(cdtext_get_const(text, CDTEXT_FIELD_UPC_EAN, 0), "4006381333931");
    EXPECT_EQ((int) cdtext_get_genre(text), 9);
    cdio_destroy(p);

    // The lead-in packs of this project, pinned.
    juce::MemoryBlock leadIn;
    ASSERT_TRUE(drive.getChildFile("disc.cdt").loadFileAsData(leadIn));
    EXPECT_EQ(juce::MD5(leadIn).toHexString() + " " + juce::String((int) leadIn.getSize()), "2dd5dd46be13002c628bc9731e52e4e0 198");

    // The index point, which cue readers drop, through cdrdao on the TOC.
    const auto toc = vrec::run({ "cdrdao", "show-toc", drive.getChildFile("disc.toc").getFullPathName() });
    EXPECT_EQ(toc.exitCode, 0) << toc.output;
    const int index2 = cd().getItem(4)->start.getTimeInFrames() - 150;
    EXPECT_TRUE(toc.output.contains("INDEX  2 ")) << toc.output;
    EXPECT_TRUE(toc.output.contains("(" + juce::String(index2).paddedLeft(' ', 6) + ")")) << index2 << "\n" << toc.output;

    // The disc is closed and the tray open; the temporary WAV goes with the dialog.
    const auto manifest = juce::JSON::parse(drive.getChildFile("manifest.json"));
    EXPECT_TRUE((bool) manifest["sessions"][0]["closed"]);
    EXPECT_EQ(tempFiles(cache), "_tempaudio.wav");
    dialog.reset();
    EXPECT_TRUE(tempFiles(cache).isEmpty());
}

// A master of 96, 88.2 and 48 kHz sources (the last in floating point, with
// overs): the WAV export of the sources, the burn rendering of the sources,
// the finished image, the burnt disc and the WAV export of the finished
// project hold the same bytes.
TEST_F(BurnDialog, A96kHzProjectGivesTheSameBytesFinishedBurntAndExported)
{
    const auto spec = [](double rate, int bits, bool floats, double seconds) {
        ToneFiles::Spec s;
        s.sampleRate = rate;
        s.bits = bits;
        s.floatingPoint = floats;
        s.samples = (juce::int64) (rate * seconds) + 11;
        return s;
    };
    const auto music = [](double rate, double amplitude) {
        return [=](juce::int64 i, int c) {
            const double t = (double) i / rate;
            return amplitude * (0.6 * std::sin(2 * juce::MathConstants<double>::pi * (440.0 + 110.0 * c) * t)
                                + 0.4 * std::sin(2 * juce::MathConstants<double>::pi * 9000.0 * t * (1.0 + t)));
        };
    };
    const auto one = ToneFiles::writeSignal(folder.getChildFile("one.wav"), spec(96000, 24, false, 4.3), music(96000, 0.5));
    const auto two = ToneFiles::writeSignal(folder.getChildFile("two.flac"), spec(88200, 24, false, 4.2), music(88200, 0.5));
    const auto three = ToneFiles::writeSignal(folder.getChildFile("three.wav"), spec(48000, 32, true, 4.1), music(48000, 1.5));
    prompter.answerFiles({ one, two, three });
    prompter.answer("Convert");
    prompter.answer("Yes");
    prompter.acknowledge();
    ASSERT_TRUE(main->importTrack(-1));
    ASSERT_EQ(prompter.titles(), juce::StringArray({ "Sample Rate Conversion", "CD-Text", "Song Order" }));
    prompter.clear();

    // From the sources: the export and the burn rendering.
    const auto fromSources = TestEnvironment::freshFolder("convert-export-sources");
    {
        TrackWavExport exporter(cd(), fromSources);
        ASSERT_EQ(exporter.run(), TrackWavExport::Result::done) << exporter.errorText;
    }
    const auto rendered = TestEnvironment::freshFolder("convert-render").getChildFile("render.wav");
    {
        Dither dither;
        BurnRenderer renderer(cd().items, dither);
        ASSERT_EQ(renderer.render(rendered), BurnRenderer::Result::done) << renderer.errorText;
    }

    // The finish names the floating-point track whose overs were clipped.
    prompter.acknowledge();
    ASSERT_TRUE(main->finishProject()) << prompter.messages().joinIntoString("\n");
    ASSERT_EQ(prompter.titles(), juce::StringArray { "Clipped Samples" });
    EXPECT_TRUE(prompter.shown[0].message.contains("Track 02 (three.wav): ")) << prompter.shown[0].message;
    EXPECT_FALSE(prompter.shown[0].message.contains("one.wav"));
    ASSERT_EQ(cd().trackSources.size(), 3u);
    EXPECT_EQ(cd().trackSources[0].describe(), "96 kHz, 24-bit, stereo, converted");
    EXPECT_EQ(cd().trackSources[1].describe(), "48 kHz, 32-bit floating point, stereo, converted");
    EXPECT_EQ(cd().trackSources[2].describe(), "88.2 kHz, 24-bit, stereo, converted");
    EXPECT_GT(cd().trackSources[1].clippedSamples, 1000);
    prompter.clear();

    juce::MemoryBlock master;
    ASSERT_TRUE(image().loadFileAsData(master));
    const auto fromFrame150 = [&](const juce::MemoryBlock& other, size_t otherOffset) {
        return other.getSize() - otherOffset + 150 * 2352 == master.getSize()
            && memcmp((const char*) other.getData() + otherOffset, (const char*) master.getData() + 150 * 2352,
                      other.getSize() - otherOffset) == 0;
    };
    juce::MemoryBlock renderedBytes;
    ASSERT_TRUE(rendered.loadFileAsData(renderedBytes));
    EXPECT_TRUE(fromFrame150(renderedBytes, BurnRenderer::headerBytes));

    // The finished project's export: each track the image's bytes from its
    // index 1 on; the export of the sources the same, keeping the source's
    // last samples (which on the disc open the next track's pause) in one
    // frame more.
    const auto fromImage = TestEnvironment::freshFolder("convert-export-image");
    {
        TrackWavExport exporter(cd(), fromImage);
        ASSERT_EQ(exporter.run(), TrackWavExport::Result::done) << exporter.errorText;
        ASSERT_EQ(exporter.written.size(), 3);
        for (int t = 1; t <= 3; ++t)
        {
            const auto name = exporter.written[t - 1];
            SCOPED_TRACE(name);
            size_t first = 0;
            for (const auto& r : cd().items)
                if (r->track == t && r->index == 1)
                    first = (size_t) r->start.getTimeInFrames() * 2352;
            const auto image = WavData::read(fromImage.getChildFile(name));
            const auto sources = WavData::read(fromSources.getChildFile(name));
            EXPECT_EQ(sources.sampleRate, 44100);
            EXPECT_EQ(sources.bits, 16);
            ASSERT_GT(image.pcm.size(), 44100u * 4 * 4);
            ASSERT_LE(first + image.pcm.size(), master.getSize());
            EXPECT_EQ(memcmp(image.pcm.data(), (const char*) master.getData() + first, image.pcm.size()), 0);
            ASSERT_GE(sources.pcm.size(), image.pcm.size());
            ASSERT_LE(sources.pcm.size(), image.pcm.size() + 2352);
            EXPECT_EQ(memcmp(sources.pcm.data(), (const char*) master.getData() + first, sources.pcm.size()), 0);
        }
    }

    // The burnt disc.
    const auto drive = vrec::makeDrive("burn-converted");
    useDrives({ drive });
    auto dialog = makeDialog();
    start(*dialog);
    ASSERT_EQ(prompter.titles(), juce::StringArray { "Test CD is ready!" }) << prompter.messages().joinIntoString("\n");
    juce::MemoryBlock disc;
    ASSERT_TRUE(drive.getChildFile("disc.bin").loadFileAsData(disc));
    EXPECT_TRUE(fromFrame150(disc, 0));
}

namespace
{
// The CD-TEXT of a studio's set as another program makes it (here libburn):
// an English block and a German one in ISO 8859-1, titles and performers,
// the UPC and the ISRCs. As a file: the packs and a closing zero byte.
juce::MemoryBlock twoLanguageCDText()
{
    using namespace burn;
    burn_initialize();
    burn_msgs_set_severities(const_cast<char*>("ALL"), const_cast<char*>("NEVER"), const_cast<char*>("test: "));
    burn_session* s = burn_session_create();
    burn_track* tracks[2] = { burn_track_create(), burn_track_create() };
    for (auto* t : tracks)
        burn_session_add_track(s, t, BURN_POS_END);
    const auto set = [&](int block, int track, const char* name, const std::string& text) {
        auto* payload = (unsigned char*) const_cast<char*>(text.c_str());
        if (track == 0)
            burn_session_set_cdtext(s, block, 0, const_cast<char*>(name), payload, (int) text.size() + 1, 0);
        else
            burn_track_set_cdtext(tracks[track - 1], block, 0, const_cast<char*>(name), payload,
                                  (int) text.size() + 1, 0);
    };
    const char* titles[2][3] = { { "Studio Album", "First Song", "Second Song" },
                                 { "Studioalbum", "Erstes Lied", "Zweites \xdc" "bel" } };
    for (int block = 0; block < 2; ++block)
        for (int track = 0; track <= 2; ++track)
        {
            set(block, track, "TITLE", titles[block][track]);
            set(block, track, "PERFORMER", block == 0 ? "The Band" : "Die Band");
        }
    set(0, 0, "UPC_ISRC", "4006381333931");
    set(0, 1, "UPC_ISRC", "DEA123400001");
    set(0, 2, "UPC_ISRC", "DEA123400002");
    int charCodes[8] = { 0, 0, -1, -1, -1, -1, -1, -1 }, copyrights[8] = { 0, 0, -1, -1, -1, -1, -1, -1 },
        languages[8] = { 9, 8, -1, -1, -1, -1, -1, -1 };
    burn_session_set_cdtext_par(s, charCodes, copyrights, languages, 0);
    unsigned char* packs = nullptr;
    int n = 0;
    EXPECT_GT(burn_cdtext_from_session(s, &packs, &n, 0), 0);
    juce::MemoryBlock file(packs, (size_t) n * 18);
    file.append("", 1);  // the closing zero byte
    free(packs);
    for (auto* t : tracks)
        burn_track_free(t);
    burn_session_free(s);
    return file;
}

// What libcdio reads from a burnt disc's CD-TEXT: per block its language,
// the disc's title and track 2's title, a line each.
std::string cdTextBlocksThroughLibcdio(const juce::File& drive)
{
    juce::StringArray blocks;
    CdIo_t* p = cdio_open(drive.getChildFile("disc.cue").getFullPathName().toRawUTF8(), DRIVER_BINCUE);
    if (p == nullptr)
        return "no disc";
    cdtext_t* text = cdio_get_cdtext(p);
    if (text == nullptr)
    {
        cdio_destroy(p);
        return "no CD-TEXT";
    }
    const cdtext_lang_t* languages = cdtext_list_languages_v2(text);
    for (int i = 0; languages != nullptr && i < 8; ++i)
    {
        if (languages[i] == CDTEXT_LANGUAGE_BLOCK_UNUSED)
            continue;
        if (! cdtext_set_language_index(text, i))
        {
            blocks.add("block " + juce::String(i) + " not selectable");
            continue;
        }
        const char* album = cdtext_get_const(text, CDTEXT_FIELD_TITLE, 0);
        const char* song = cdtext_get_const(text, CDTEXT_FIELD_TITLE, 2);
        blocks.add(juce::String(i) + " " + cdtext_lang2str(languages[i]) + ": "
                   + juce::String::fromUTF8(album != nullptr ? album : "-") + " / "
                   + juce::String::fromUTF8(song != nullptr ? song : "-"));
    }
    cdio_destroy(p);
    return blocks.joinIntoString("\n").toStdString();
}
}

// A studio's set whose CD-TEXT holds two blocks: while its texts are as
// opened, the test CD carries the set's packs as they are (both languages,
// the UPC/ISRC packs), as the delivered set carries its CDTEXT.BIN; after an
// edit it carries the program's own CD-TEXT, as the delivery then does.
TEST_F(BurnDialog, OpenedSetsCDTextGoesOntoTheTestCDAsItCameUntilEdited)
{
    ForeignDDPSet set("burn-opened-set");
    set.simpleTracks(2, 400);
    set.tracks[0].isrc = "DEA123400001";
    set.tracks[1].isrc = "DEA123400002";
    set.mcnInPQ = "4006381333931";
    set.cdTextName = "CDTEXT.BIN";
    set.cdText = twoLanguageCDText();
    set.write();
    set.md5sumList("checksums.md5", { "DDPID", "DDPMS", "PQDESCR", "CDTEXT.BIN", "IMAGE.DAT" });

    DDPOpenJob job(set.folder);
    job.start();
    ASSERT_TRUE(pumpUntil([&] { return job.isFinished(); }, 60000));
    ASSERT_TRUE(job.getOutcome().ok) << job.getOutcome().error;
    prompter.acknowledge();  // what was found
    CDItem project;
    project.reset();
    OpenedCDText opened;
    ASSERT_TRUE(DDPOpenCommand::handOver(set.folder, job.getOutcome(), job.getProject(), project, opened,
                                         [&] { project.reset(); }, prompter));
    CustomGridModel::renumberItems(project);
    prompter.clear();

    // What the main window hands the burn dialog: the set's stream while the
    // texts are as opened.
    const auto burn = [&](const juce::String& name) {
        project.originalCDText = opened.streamFor(project);
        const auto drive = vrec::makeDrive(name);
        useDrives({ drive });
        AudioBurnerDialog dialog(&project, cache);
        EXPECT_TRUE(dialog.writesCDText());
        start(dialog);
        EXPECT_EQ(prompter.titles(), juce::StringArray { "Test CD is ready!" }) << prompter.messages().joinIntoString("\n");
        prompter.clear();
        return drive;
    };

    const auto kept = burn("burn-opened-kept");
    juce::MemoryBlock leadIn;
    ASSERT_TRUE(kept.getChildFile("disc.cdt").loadFileAsData(leadIn));
    EXPECT_TRUE(leadIn == juce::MemoryBlock(set.cdText.getData(), set.cdText.getSize() - 1))
        << "the lead-in is not the set's packs";
    EXPECT_EQ(cdTextBlocksThroughLibcdio(kept), "0 English: Studio Album / Second Song\n"
                                                "1 German: Studioalbum / Zweites \xc3\x9c" "bel");
    // The audio is the set's from its first audio frame.
    juce::MemoryBlock disc, image;
    ASSERT_TRUE(kept.getChildFile("disc.bin").loadFileAsData(disc));
    ASSERT_TRUE(set.folder.getChildFile("IMAGE.DAT").loadFileAsData(image));
    ASSERT_EQ(disc.getSize() + 150 * 2352, image.getSize());
    EXPECT_EQ(memcmp(disc.getData(), (const char*) image.getData() + 150 * 2352, disc.getSize()), 0);

    // An edited title: the program's own CD-TEXT, one block, with the edit.
    auto track2 = project.getItem(3);
    ASSERT_EQ(track2->track, 2);
    ASSERT_EQ(track2->index, 1);
    track2->title = "Edited Song";
    ASSERT_FALSE(opened.matches(project));
    const auto edited = burn("burn-opened-edited");
    EXPECT_EQ(cdTextBlocksThroughLibcdio(edited), "0 English: Studio Album / Edited Song");
}

TEST_F(BurnDialog, NoCDTextWithoutAnyTextEvenOnARecorderThatWritesIt)
{
    finishedProject(false);
    const auto drive = vrec::makeDrive("burn-no-text");
    useDrives({ drive });
    auto dialog = makeDialog();
    EXPECT_FALSE(dialog->writesCDText());
    start(*dialog);
    ASSERT_TRUE(dialog->burnSucceeded) << prompter.messages().joinIntoString("\n");
    EXPECT_FALSE(drive.getChildFile("disc.cdt").exists());
    EXPECT_FALSE(drive.getChildFile("disc.cue").loadFileAsString().contains("CDTEXTFILE"));
}

//==============================================================================
TEST(BurnRendererTest, PadsTheLastFrameAndDithersOtherWordLengths)
{
    const auto folder = TestEnvironment::freshFolder("burn-render");
    // A mono 24-bit source: both channels equal, 16 bits; the last row ends 300 samples into a frame.
    ToneFiles::Spec spec;
    spec.channels = 1;
    spec.bits = 24;
    spec.samples = 588 * 10 + 300;
    const auto source = ToneFiles::write(folder.getChildFile("mono.wav"), spec);
    IndexItemList rows;
    auto r = row(1, 1, 150, 10);
    r->leftoverSamples = 300;
    r->fileDir = folder.getFullPathName();
    r->fileName = "mono.wav";
    rows.add(r);
    Dither dither;
    BurnRenderer renderer(rows, dither);
    const auto wav = folder.getChildFile("_tempaudio.wav");
    ASSERT_EQ(renderer.render(wav), BurnRenderer::Result::done) << renderer.errorText;
    EXPECT_EQ(wav.getSize(), 44 + 11 * 2352);
    EXPECT_EQ(BurnRenderer::audioBytes(rows), 11 * 2352);

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader(format.createReaderFor(new juce::FileInputStream(wav), true));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->numChannels, 2u);
    EXPECT_EQ(reader->bitsPerSample, 16u);
    EXPECT_EQ(reader->lengthInSamples, 588 * 11);
    const auto samples = ToneFiles::read16(*reader, 0, 588 * 11);
    EXPECT_EQ(samples[0], samples[1]);
    for (int i = 588 * 10 + 300; i < 588 * 11; ++i)
        ASSERT_EQ(samples[0][(size_t) i], 0) << i;  // 288 samples of silence
    int differing = 0;
    for (int i = 0; i < 588 * 10 + 300; ++i)
        differing += std::abs(samples[0][(size_t) i] - ToneFiles::value(i, 0)) > 1;
    EXPECT_EQ(differing, 0);
}

//==============================================================================
namespace
{
// A finished Enhanced CD: the audio of finishedProject and an ISO volume made
// by genisoimage as the data session.
struct EnhancedBurn : BurnDialog
{
    void SetUp() override
    {
        BurnDialog::SetUp();
        auto content = TestEnvironment::freshFolder("burn-iso-content");
        content.getChildFile("readme.txt").replaceWithText("hello from the data session");
        const auto iso = folder.getChildFile("data.iso");
        const auto made = vrec::run({ "genisoimage", "-quiet", "-J", "-o", iso.getFullPathName(),
                                      content.getFullPathName() });
        ASSERT_EQ(made.exitCode, 0) << made.output;
        cd().leadOutItem->length = CDDuration(11400);
        cd().dataLeadInItem->length = CDDuration(6750);
        auto gap = row(0, 0, 0, 150);
        auto volume = row(0, 1, 0, (int) (iso.getSize() / 2048));
        volume->fileDir = iso.getParentDirectory().getFullPathName();
        volume->fileName = iso.getFileName();
        cd().dataItems.add(gap);
        cd().dataItems.add(volume);
        finishedProject();
        ASSERT_EQ(cd().dataItems.size(), 2);
    }
};
}

TEST_F(EnhancedBurn, WritesTheAudioSessionOpenThenTheRelocatedImage)
{
    const auto drive = vrec::makeDrive("burn-enhanced");
    useDrives({ drive });
    auto dialog = makeDialog();
    start(*dialog);
    ASSERT_EQ(prompter.titles(), juce::StringArray { "Test CD is ready!" }) << prompter.messages().joinIntoString("\n");
    EXPECT_EQ(tempFiles(cache), juce::String::formatted("_tempaudio.wav,_tempiso%02d_data.iso", cd().dataItems[1]->track));

    const auto manifest = juce::JSON::parse(drive.getChildFile("manifest.json"));
    const auto& sessions = manifest["sessions"];
    ASSERT_EQ(sessions.size(), 2) << juce::JSON::toString(manifest);
    EXPECT_EQ(sessions[0]["type"].toString(), "audio");
    EXPECT_FALSE((bool) sessions[0]["closed"]);
    EXPECT_EQ(sessions[1]["type"].toString(), "data");
    EXPECT_TRUE((bool) sessions[1]["closed"]);
    const int start = (int) sessions[1]["start"];
    EXPECT_EQ(start, (int) sessions[0]["leadout"] + 11400);

    // The image was moved to its session's start and reads back there.
    const auto written = drive.getChildFile("session2.iso");
    EXPECT_EQ(ISOfile(written.getFullPathName()).getISOoffset(), (juce::int64) start * 2048);
    const auto listed = vrec::run({ "isoinfo", "-i", written.getFullPathName(), "-N", juce::String(start), "-J",
                                    "-x", "/readme.txt" });
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_EQ(listed.output, "hello from the data session");

    dialog.reset();
    EXPECT_TRUE(tempFiles(cache).isEmpty());
}

TEST_F(EnhancedBurn, NoTrackAtOnceAfterTheAudioSession)
{
    const auto drive = vrec::makeDrive("burn-no-tao", R"({"faults":{"refuseTAO":true}})");
    useDrives({ drive });
    auto dialog = makeDialog();
    start(*dialog);
    EXPECT_EQ(prompter.messages(), juce::StringArray { "TAO recording mode not supported by drive." });
    EXPECT_EQ(prompter.titles(), juce::StringArray { "Error!" });
    EXPECT_FALSE(dialog->burnSucceeded);
    EXPECT_FALSE(dialog->getJob().hasDataJob());
    // The audio session is on the disc, left open for the data session.
    const auto manifest = juce::JSON::parse(drive.getChildFile("manifest.json"));
    ASSERT_EQ(manifest["sessions"].size(), 1);
    EXPECT_FALSE((bool) manifest["sessions"][0]["closed"]);
}

//==============================================================================
TEST_F(BurnDialog, EraseOnlyForRewritableMedia)
{
    const auto rw = vrec::makeDrive("burn-erase-rw", R"({"medium":{"kind":"cd-rw","state":"closed"}})");
    const auto r = vrec::makeDrive("burn-erase-r", R"({"medium":{"kind":"cd-r","state":"closed"}})");
    useDrives({ rw, r });
    auto dialog = makeDialog();
    EXPECT_EQ(dialog->statusEditor->getText(), "Insert a blank disc");
    dialog->startErase();
    EXPECT_FALSE(dialog->exitButton->isEnabled());  // an erase cannot be stopped
    ASSERT_TRUE(pumpUntil([&] { return dialog->isIdle(); }));
    EXPECT_TRUE(prompter.shown.empty()) << prompter.messages().joinIntoString("\n");
    EXPECT_EQ(dialog->statusEditor->getText(), "Disc erased.");
    dialog->UpdateDeviceInformation();
    EXPECT_TRUE(dialog->statusEditor->getText().endsWith("min free (a blank disc)")) << dialog->statusEditor->getText();

    dialog->deviceList->setSelectedItemIndex(1, juce::dontSendNotification);
    dialog->comboBoxChanged(dialog->deviceList.get());
    prompter.acknowledge();
    dialog->startErase();
    ASSERT_TRUE(pumpUntil([&] { return dialog->isIdle(); }));
    EXPECT_EQ(prompter.messages(), juce::StringArray { "Erasing is supported only for CD-RW and DVD-RW media." });
    EXPECT_EQ(prompter.titles(), juce::StringArray { "Error!" });
    EXPECT_EQ(dialog->statusEditor->getText(), "Erasing failed.");
}

TEST_F(BurnDialog, WindowClosesOnlyWhileTheDialogIsIdle)
{
    useDrives({ vrec::makeDrive("burn-window") });
    auto dialog = makeDialog();
    DiscDialogWindow window("Burn CD", juce::Colour(0xFFF0F0F0), true);
    window.show(*dialog, nullptr);
    EXPECT_EQ(window.getContentComponent(), dialog.get());
    EXPECT_EQ(dialog->getHeight(), 344);

    dialog->idle = false;  // a job runs
    window.closeButtonPressed();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.escapeKeyPressed());
    EXPECT_TRUE(window.isVisible());
    dialog->idle = true;
    window.closeButtonPressed();
    EXPECT_FALSE(window.isVisible());

    // Exit while idle closes too.
    window.setVisible(true);
    dialog->buttonClicked(dialog->exitButton.get());
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(dialog->closeRequested);
}

// A quit request while the dialog's window is modal, with a box over it: the
// dialog leaves as its Exit does. Writing, the stop question comes first;
// "Continue" refuses the quit and leaves the dialog, the box and the job as
// they were. "Stop" stops the job and lets the quit go on, and only then is
// every other modal component dismissed. An idle dialog simply closes.
TEST_F(BurnDialog, AQuitRequestLeavesTheDialogAsItsExitDoes)
{
    finishedProject();
    const auto drive = vrec::makeDrive("burn-quit", R"({"writeKBps":300})");
    useDrives({ drive });
    auto dialog = makeDialog();
    DiscDialogWindow window("Burn CD", juce::Colour(0xFFF0F0F0), true);
    window.show(*dialog, nullptr);
    window.enterModalState(false);
    juce::AlertWindow box("Box", "over the dialog", juce::MessageBoxIconType::NoIcon);
    box.enterModalState(false);

    dialog->buttonClicked(dialog->startButton.get());
    ASSERT_TRUE(pumpUntil([&] { return dialog->statusEditor->getText() == "Writing..." && dialog->progress > 0.05; }));

    prompter.answer("Continue");
    EXPECT_FALSE(QuitRequest::dismissModalLoops());
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].message, AudioBurnerDialog::stopQuestion);
    ASSERT_TRUE(MessagePump::drain());
    EXPECT_TRUE(window.isCurrentlyModal(false));
    EXPECT_TRUE(box.isCurrentlyModal(false));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(dialog->getJob().isRunning());

    prompter.clear();
    prompter.answer("Stop");
    prompter.acknowledge();  // the layer's text for the stopped write
    EXPECT_TRUE(QuitRequest::dismissModalLoops());
    EXPECT_EQ(prompter.titles().getReference(0), "Warning!");
    ASSERT_TRUE(pumpUntil([&] { return ! window.isCurrentlyModal(false) && ! box.isCurrentlyModal(false); }));
    ASSERT_TRUE(pumpUntil([&] { return dialog->isIdle(); }));
    EXPECT_FALSE(dialog->burnSucceeded);
    EXPECT_FALSE(drive.getChildFile("disc.bin").exists());

    // Idle: the window closes, nothing is asked.
    prompter.clear();
    window.setVisible(true);
    window.enterModalState(false);
    EXPECT_TRUE(QuitRequest::dismissModalLoops());
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(prompter.shown.empty());
}

// Closing the program's window may destroy the dialog while its job runs: the
// job stops without waiting for the message thread, at every phase, and
// leaves no temporary file and no disc that counts as written.
TEST_F(EnhancedBurn, DestroyingTheDialogStopsItsJobAtEveryPhase)
{
    const struct
    {
        const char* phase;
        std::function<bool(AudioBurnerDialog&, const juce::File&)> reached;
        const char* stateAfter;  // the medium's state; empty: not checked
    } cases[] = {
        { "rendering", [](AudioBurnerDialog&, const juce::File&) { return true; }, "" },
        { "audio-session",
          [](AudioBurnerDialog& d, const juce::File&) {
              return d.statusEditor->getText() == "Writing..." && d.progress > 0.05;
          },
          "damaged" },
        { "data-session",
          [](AudioBurnerDialog&, const juce::File& drive) { return drive.getChildFile("manifest.json").existsAsFile(); },
          "" },  // open or damaged: the stop may come before or while the image is written
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.phase);
        prompter.clear();
        const auto drive = vrec::makeDrive(juce::String("burn-destroy-") + c.phase, R"({"writeKBps":300})");
        useDrives({ drive });
        auto dialog = makeDialog();
        dialog->buttonClicked(dialog->startButton.get());
        ASSERT_TRUE(pumpUntil([&] { return c.reached(*dialog, drive); }));
        ASSERT_FALSE(dialog->isIdle());
        dialog.reset();
        pumpUntil([] { return false; }, 100);  // what the job posted meanwhile finds no dialog

        EXPECT_TRUE(tempFiles(cache).isEmpty());
        EXPECT_TRUE(prompter.shown.empty()) << prompter.messages().joinIntoString("\n");
        const auto manifest = juce::JSON::parse(drive.getChildFile("manifest.json"));
        EXPECT_LE(manifest["sessions"].size(), 1);  // the data session never counts as written
        if (*c.stateAfter != 0)
        {
            const auto state = juce::JSON::parse(drive.getChildFile("drive.json"));
            EXPECT_EQ(state["medium"]["state"].toString(), c.stateAfter);
        }
    }
}
