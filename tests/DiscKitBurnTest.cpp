// Burns through the recording layer's interfaces onto virtual recorders and
// reads the result back with outside readers: libcdio on the cue sheet,
// cdrdao on the TOC, isoinfo on the data session.
#include <gtest/gtest.h>

#include <cdio/cdio.h>
#include <cdio/cdtext.h>

#include <juce_cryptography/juce_cryptography.h>

#include "support/TestEnvironment.h"
#include "support/VirtualRecorder.h"

#include "disckit/IAudioCD.h"
#include "disckit/IAudioInput.h"
#include "disckit/IAudioInputList.h"
#include "disckit/IAudioPluginList.h"
#include "disckit/ICDSession.h"
#include "disckit/ICDText.h"
#include "disckit/IDataDisc.h"
#include "disckit/IDevice.h"
#include "disckit/IEngine.h"
#include "disckit/KitText.h"
#include "disckit/KitTypes.h"
#include "disckit/Library.h"

using namespace disckit;

namespace
{
// Converts UTF-8 to the UTF-16 strings the kit's setters take. Callers keep the result alive while
// its c_str() pointer is in use.
std::u16string u(const std::string& s) { return KitText::fromUtf8(s); }

// Each test runs against virtual recorders only. Real drives are switched off before the test, and
// the virtual drive folders are cleared after it, so drives set up by one test are not seen by the
// next.
class DiscKitBurn : public ::testing::Test
{
protected:
    void SetUp() override { Library::SetRealDrivesEnabled(false); }
    void TearDown() override { Library::SetVirtualDriveFolders({}); }

    // An audio job on the device with the WAV, layout and optional CD-TEXT.
    IAudioCD* job(IDevice* device, const juce::File& wav, ICDSession* layout, ICDText* text, bool close,
                  vrec::Recorder* callback)
    {
        auto* cd = Library::CreateAudioCD();
        auto* input = Library::CreateAudioInput();
        const auto path = u(wav.getFullPathName().toStdString());
        input->SetFilePath(path.c_str());
        cd->GetAudioInputs()->Add(input);
        input->Release();
        // The plugin configuration is expected to load; a failure is recorded, but the job is
        // still returned.
        EXPECT_TRUE(cd->GetAudioPlugins()->LoadConfiguration());
        cd->SetDevice(device);
        cd->SetDecodeToTempFiles(false);
        // Simulation is off, so the virtual recorder really writes its medium.
        cd->SetSimulateBurn(false);
        cd->SetCallback(callback);
        // Method 4 is the one a recorder with the refuseSAO fault refuses; the default virtual
        // drive is expected to accept it.
        EXPECT_TRUE(cd->SetWriteMethod(4));
        cd->SetSessionLayout(layout);
        cd->SetCDTextObject(text);
        // close decides whether the disc is closed after this session; the enhanced-CD test passes
        // false to leave room for a data session.
        cd->SetCloseDisc(close);
        return cd;
    }
};

// Project of three tracks: track 1 with a stored index-0 part after the
// recorder's own pregap would not occur here; track 2 has a 150-block pause
// and index 2; track 3 has no pause and indexes 2 and 3.
const std::vector<vrec::Track> tracks = {
    { 0, 0, 1009, {}, "USABC2400001" },
    { 1010, 1160, 3659, { 2000 }, "USABC2400002" },
    { 3660, 3660, 4059, { 100, 250 }, "DEXYZ2400003" },
};

// One CD-TEXT item, paired with the libcdio field it is read back through; track 0 stands for the
// disc.
struct Item
{
    int type;
    int track;
    const char* text;
    cdtext_field_t field;
};

// makeText writes every item and the audio test reads each one back. Pack type 0x8E is read as the
// UPC/EAN for the disc and as the ISRC for each track, and those values match the MCN and ISRCs of
// the layout.
const std::vector<Item> textItems = {
    { 0x80, 0, "Disc Title", CDTEXT_FIELD_TITLE },        { 0x81, 0, "Disc Performer", CDTEXT_FIELD_PERFORMER },
    { 0x82, 0, "Disc Songwriter", CDTEXT_FIELD_SONGWRITER }, { 0x83, 0, "Disc Composer", CDTEXT_FIELD_COMPOSER },
    { 0x84, 0, "Disc Arranger", CDTEXT_FIELD_ARRANGER },  { 0x85, 0, "Disc Message", CDTEXT_FIELD_MESSAGE },
    { 0x86, 0, "DISC-ID-7", CDTEXT_FIELD_DISCID },         { 0x8E, 0, "4006381333931", CDTEXT_FIELD_UPC_EAN },
    { 0x80, 1, "First Song", CDTEXT_FIELD_TITLE },        { 0x81, 1, "Singer \xc3\xa9t\xc3\xa9", CDTEXT_FIELD_PERFORMER },
    { 0x82, 1, "SW1", CDTEXT_FIELD_SONGWRITER },          { 0x83, 1, "C1", CDTEXT_FIELD_COMPOSER },
    { 0x84, 1, "A1", CDTEXT_FIELD_ARRANGER },             { 0x85, 1, "M1", CDTEXT_FIELD_MESSAGE },
    { 0x8E, 1, "USABC2400001", CDTEXT_FIELD_ISRC },
    { 0x80, 2, "A second song with a rather long title that spans packs", CDTEXT_FIELD_TITLE },
    { 0x81, 2, "P2", CDTEXT_FIELD_PERFORMER },            { 0x82, 2, "SW2", CDTEXT_FIELD_SONGWRITER },
    { 0x83, 2, "C2", CDTEXT_FIELD_COMPOSER },             { 0x84, 2, "A2", CDTEXT_FIELD_ARRANGER },
    { 0x85, 2, "M2", CDTEXT_FIELD_MESSAGE },              { 0x8E, 2, "USABC2400002", CDTEXT_FIELD_ISRC },
    { 0x80, 3, "Third", CDTEXT_FIELD_TITLE },             { 0x81, 3, "P3", CDTEXT_FIELD_PERFORMER },
    { 0x82, 3, "SW3", CDTEXT_FIELD_SONGWRITER },          { 0x83, 3, "C3", CDTEXT_FIELD_COMPOSER },
    { 0x84, 3, "A3", CDTEXT_FIELD_ARRANGER },             { 0x85, 3, "M3", CDTEXT_FIELD_MESSAGE },
    { 0x8E, 3, "DEXYZ2400003", CDTEXT_FIELD_ISRC },
};

// Builds the CD-TEXT object from every table item, and each SetItem is expected to succeed. The
// caller releases the returned object after handing it to the job.
ICDText* makeText()
{
    auto* t = Library::CreateCDText();
    t->SetCodePage(1);
    t->SetLanguage(9);
    for (const auto& i : textItems)
        EXPECT_TRUE(t->SetItem(i.type, i.track, u(i.text).c_str()));
    // The genre item is set outside the table because it is read back as a number through
    // cdtext_get_genre rather than as text.
    EXPECT_TRUE(t->SetItem(0x87, 0, u"17"));
    return t;
}

std::string latin1ToUtf8(const std::string& s)
{
    return juce::String(juce::CharPointer_UTF8(s.c_str())).toStdString();
}
} // namespace

// Writes one closed three-track session with MCN, ISRCs and full CD-TEXT. It then checks the
// result through the cue sheet with libcdio, the TOC with cdrdao, the lead-in pack file and the
// recorder's manifest.
TEST_F(DiscKitBurn, AudioSessionReadsBackThroughLibcdioAndCdrdao)
{
    const auto drive = vrec::makeDrive("burn-audio");
    Library::SetVirtualDriveFolders({ drive.getFullPathName().toStdString() });
    std::vector<uint8_t> pcm;
    // 4060 blocks match the layout, whose last track ends at block 4059; pcm receives the raw
    // samples to compare with the disc later.
    const auto wav = vrec::makeWav(TestEnvironment::freshFolder("burn-audio-src").getChildFile("_tempaudio.wav"), 4060, &pcm);

    vrec::Opened o;
    vrec::open(o, 0, true);
    ASSERT_NE(o.device, nullptr);
    EXPECT_EQ(o.device->GetMediumReady(), 0);
    EXPECT_EQ(o.device->GetMediaIsBlank(), 1);
    EXPECT_EQ(o.device->GetMediaFreeSpace(), 359849u);

    auto* layout = vrec::makeLayout(tracks, "4006381333931");
    auto* text = makeText();
    vrec::Recorder rec;
    auto* cd = job(o.device, wav, layout, text, true, &rec);
    // Released right after job(), since the test makes no further use of them.
    layout->Release();
    text->Release();
    // On failure, the kit's message for the last error is printed.
    ASSERT_TRUE(cd->WriteDisc()) << vrec::utf8(cd->GetErrorMessage(cd->GetLastError()));
    EXPECT_EQ(cd->GetLastError(), 0);
    cd->Release();

    // Statuses in order, progress up to every block.
    EXPECT_EQ(rec.statuses, (std::vector<int> { 0, 1, 2, 4, 5 }));
    // For audio, progress is counted in blocks, and the last report covers all 4060.
    EXPECT_EQ(rec.lastPosition, 4060u);
    EXPECT_EQ(rec.lastAll, 4060u);

    // The medium is written and closed.
    EXPECT_EQ(o.device->GetMediumReady(), 0);
    EXPECT_EQ(o.device->GetMediaIsBlank(), 0);
    EXPECT_EQ(o.device->GetMediaFreeSpace(), 0u);
    // -1 here means no further session can start on the closed disc.
    EXPECT_EQ(o.device->GetNewSessionStartAddress(), -1);

    // libcdio on the cue sheet.
    CdIo_t* p = cdio_open(drive.getChildFile("disc.cue").getFullPathName().toRawUTF8(), DRIVER_BINCUE);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(cdio_get_first_track_num(p), 1);
    ASSERT_EQ(cdio_get_num_tracks(p), 3);
    // Track 2's index 1 at 1160 follows its 150-block pause, which starts at 1010. Tracks 1 and 3
    // start on index 1 and have no pregap, which libcdio reports as a negative LSN.
    const int index1[] = { 0, 1160, 3660 };
    const int pregap[] = { CDIO_INVALID_LSN, 1010, CDIO_INVALID_LSN };
    for (int t = 1; t <= 3; ++t)
    {
        EXPECT_EQ(cdio_get_track_lsn(p, (track_t) t), index1[t - 1]) << t;
        if (pregap[t - 1] != CDIO_INVALID_LSN)
            EXPECT_EQ(cdio_get_track_pregap_lsn(p, (track_t) t), pregap[t - 1]) << t;
        else
            EXPECT_LT(cdio_get_track_pregap_lsn(p, (track_t) t), 0) << t;
        // libcdio returns allocated strings, which are freed with cdio_free after each comparison.
        char* isrc = cdio_get_track_isrc(p, (track_t) t);
        ASSERT_NE(isrc, nullptr);
        EXPECT_EQ(std::string(isrc), tracks[(size_t) t - 1].isrc);
        cdio_free(isrc);
    }
    char* mcn = cdio_get_mcn(p);
    ASSERT_NE(mcn, nullptr);
    EXPECT_EQ(std::string(mcn), "4006381333931");
    cdio_free(mcn);

    cdtext_t* ct = cdio_get_cdtext(p);
    ASSERT_NE(ct, nullptr);
    for (const auto& i : textItems)
    {
        // Each item must be present and equal byte for byte to the UTF-8 it was given.
        const char* got = cdtext_get_const(ct, i.field, (track_t) i.track);
        ASSERT_NE(got, nullptr) << std::hex << i.type << " track " << i.track;
        EXPECT_EQ(std::string(got), i.text) << std::hex << i.type << " track " << i.track;
    }
    EXPECT_EQ((int) cdtext_get_genre(ct), 17);   // the 2-byte genre code from "17"
    EXPECT_EQ(cdtext_get_language(ct), CDTEXT_LANGUAGE_ENGLISH);

    // Audio: the bin holds the input from LBA 0 on, byte for byte.
    std::vector<uint8_t> disc(pcm.size());
    // Reads all 4060 blocks from LBA 0, so the bin must equal the input with nothing in front of
    // it.
    ASSERT_EQ(cdio_read_audio_sectors(p, disc.data(), 0, 4060), DRIVER_OP_SUCCESS);
    EXPECT_TRUE(disc == pcm);
    cdio_destroy(p);

    // cdrdao sees the index points 2 and up that cue readers drop.
    const auto toc = vrec::run({ "cdrdao", "show-toc", drive.getChildFile("disc.toc").getFullPathName() });
    // cdrdao prints minutes:seconds:frames at 75 frames a second. So 00:15:35 is 15 × 75 + 35 =
    // 1160, and 00:42:10 is 42 × 75 + 10 = 3160, which is index 1 plus 2000.
    EXPECT_EQ(toc.exitCode, 0) << toc.output;
    // Track 2: pause of 150 blocks, index 1 at 1160, index 2 2000 blocks later;
    // track 3 at 3660 with indexes 100 and 250 blocks after index 1.
    for (auto line : { "CATALOG NUMBER: 4006381333931", "ISRC DE XYZ 24 00003", "PREGAP 00:02:00(   150)",
                       "START  00:15:35(  1160)", "INDEX  2 00:42:10(  3160)", "INDEX  2 00:50:10(  3760)",
                       "INDEX  3 00:52:10(  3910)", "END    00:54:10(  4060)" })
        EXPECT_TRUE(toc.output.contains(line)) << line << "\n" << toc.output;

    // The lead-in packs, pinned: the bytes this recorder got when they were
    // last checked by libcdio and libburn.
    juce::MemoryBlock leadIn;
    ASSERT_TRUE(drive.getChildFile("disc.cdt").loadFileAsData(leadIn));
    // The MD5 and the byte size are compared together, so any change in the packs' content or
    // length fails here.
    EXPECT_EQ(juce::MD5(leadIn).toHexString() + " " + juce::String((int) leadIn.getSize()), "f24ec2bb130f8d67d354505c21a6c853 522");

    // The manifest carries what libcdio cannot give.
    const auto manifest = juce::JSON::parse(drive.getChildFile("manifest.json"));
    const auto& s1 = manifest["sessions"][0];
    EXPECT_EQ((int) s1["leadout"], 4060);
    EXPECT_TRUE((bool) s1["closed"]);
    // Indexes are stored as absolute blocks: track 3's second extra index is 3660 + 250 = 3910.
    EXPECT_EQ((int) s1["tracks"][2]["indexes"][1], 3910);
    EXPECT_EQ(manifest["mcn"].toString(), juce::String("4006381333931"));
}

namespace
{
// An ISO image of one small file, authored for a session at `start`.
juce::File makeIso(const juce::File& folder, int start, const juce::String& content)
{
    const auto tree = folder.getChildFile("tree");
    tree.createDirectory();
    tree.getChildFile("readme.txt").replaceWithText(content, false, false, "\n");
    const auto iso = folder.getChildFile("_tempiso02_data.iso");
    // -C 0,start places the image's internal addresses at block start, so it reads back correctly
    // only at that offset, as isoinfo -N does below. -J adds the Joliet names that the extraction
    // uses.
    const auto r = vrec::run({ "genisoimage", "-quiet", "-R", "-J", "-C", "0," + juce::String(start), "-o",
                               iso.getFullPathName(), tree.getFullPathName() });
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return iso;
}

// The job is bound to a start block, which the kit compares with the recorder's next writable
// address before writing.
IDataDisc* dataJob(IDevice* device, int start, vrec::Recorder* rec)
{
    auto* d = Library::CreateDataDisc();
    d->SetDevice(device);
    d->SetSimulateBurn(false);
    d->SetCloseDisc(true);
    d->SetCallback14(rec);
    d->SetSessionStartAddress(start);
    return d;
}
} // namespace

// First writes the audio session and leaves it open, then writes an ISO authored for the next
// session's start. It checks that the image lands there unchanged and that the disc is closed
// afterwards.
TEST_F(DiscKitBurn, EnhancedCDWritesTheImageAsTheNextSession)
{
    const auto drive = vrec::makeDrive("burn-enhanced");
    Library::SetVirtualDriveFolders({ drive.getFullPathName().toStdString() });
    const auto src = TestEnvironment::freshFolder("burn-enhanced-src");
    const auto wav = vrec::makeWav(src.getChildFile("_tempaudio.wav"), 4060);

    vrec::Opened o;
    vrec::open(o, 0, true);
    ASSERT_NE(o.device, nullptr);
    // No MCN is given, so the cue sheet gets no CATALOG line.
    auto* layout = vrec::makeLayout(tracks, "");
    vrec::Recorder rec;
    auto* cd = job(o.device, wav, layout, nullptr, false, &rec);
    layout->Release();
    ASSERT_TRUE(cd->WriteDisc()) << vrec::utf8(cd->GetErrorMessage(cd->GetLastError()));
    cd->Release();

    // Left open: the next session starts after lead-out, lead-in and pregap.
    EXPECT_EQ(o.device->GetMediaIsBlank(), 0);
    const int start = o.device->GetNewSessionStartAddress();
    EXPECT_EQ(start, 4060 + 11400);
    EXPECT_GT(o.device->GetMediaFreeSpace(), 0u);
    EXPECT_FALSE(drive.getChildFile("disc.cue").loadFileAsString().contains("CATALOG"));

    const auto iso = makeIso(src, start, "data session text\n");

    // A start address other than the recorder's next writable one is refused
    // and nothing is written.
    {
        vrec::Recorder r;
        // A start one block off is enough to be refused.
        auto* d = dataJob(o.device, start + 1, &r);
        // Method 2 is the one a recorder with the refuseTAO fault refuses.
        ASSERT_TRUE(d->SetWriteMethod(2));
        const auto path = u(iso.getFullPathName().toStdString());
        EXPECT_FALSE(d->WriteImageToDisc(path.c_str(), false));
        EXPECT_EQ(d->GetLastError(), ErrorStartAddress);
        // session2.iso is where the recorder stores the data session, so its absence shows that
        // nothing was written.
        EXPECT_FALSE(drive.getChildFile("session2.iso").exists());
        d->Release();
    }

    vrec::Recorder r;
    auto* d = dataJob(o.device, start, &r);
    ASSERT_TRUE(d->SetWriteMethod(2));
    const auto path = u(iso.getFullPathName().toStdString());
    ASSERT_TRUE(d->WriteImageToDisc(path.c_str(), false)) << vrec::utf8(d->GetErrorMessage(d->GetLastError()));
    d->Release();
    // For data, progress is counted in bytes, so the last position equals the image's file size.
    EXPECT_EQ(r.lastPosition, (uint64_t) iso.getSize());
    EXPECT_EQ(r.statuses.front(), 100 + DataDiscStatusWritingImage);

    // The image lies on the disc exactly as given; isoinfo reads its file at
    // the session's start.
    const auto session2 = drive.getChildFile("session2.iso");
    EXPECT_TRUE(session2.hasIdenticalContentTo(iso));
    const auto out = src.getChildFile("out.txt");
    // The paths and the start go in as positional arguments, quoted inside the script, so a space
    // in a path cannot split them; the second "sh" fills $0.
    const auto x = vrec::run({ "sh", "-c", "isoinfo -i \"$1\" -N \"$2\" -J -x /readme.txt > \"$3\"", "sh",
                               session2.getFullPathName(), juce::String(start), out.getFullPathName() });
    EXPECT_EQ(x.exitCode, 0) << x.output;
    EXPECT_TRUE(out.hasIdenticalContentTo(src.getChildFile("tree/readme.txt")));

    const auto manifest = juce::JSON::parse(drive.getChildFile("manifest.json"));
    // The audio session stays open in the manifest, and the data session after it carries the
    // close, so no further session can start.
    EXPECT_FALSE((bool) manifest["sessions"][0]["closed"]);
    EXPECT_EQ(manifest["sessions"][1]["type"].toString(), juce::String("data"));
    EXPECT_EQ((int) manifest["sessions"][1]["start"], start);
    EXPECT_TRUE((bool) manifest["sessions"][1]["closed"]);
    EXPECT_EQ(o.device->GetNewSessionStartAddress(), -1);
    EXPECT_EQ(o.device->GetMediaFreeSpace(), 0u);
}

TEST_F(DiscKitBurn, RecorderWithoutTrackAtOnceRefusesTheDataSession)
{
    const auto drive = vrec::makeDrive("burn-notao", R"({"faults":{"refuseTAO":true}})");
    Library::SetVirtualDriveFolders({ drive.getFullPathName().toStdString() });
    vrec::Opened o;
    vrec::open(o, 0, true);
    ASSERT_NE(o.device, nullptr);
    auto* d = Library::CreateDataDisc();
    d->SetDevice(o.device);
    // The refusal comes as soon as the method is set, before any job runs.
    EXPECT_FALSE(d->SetWriteMethod(2));
    d->Release();
}

namespace
{
// One injected drive fault and the outcome expected from it.
struct FaultCase
{
    const char* name;
    const char* drive;        // drive.json additions
    int wavBlocks;
    int jobError;
    // The device and system errors are compared only when jobError is ErrorAudioCDDevice.
    int deviceError;
    int systemError;
    const char* stateAfter;   // medium.state in drive.json afterwards
    bool discWritten;         // disc.cue present afterwards
};

// Faults during the write leave the medium damaged, while media refused before writing keep their
// state; no case leaves a cue sheet. The last case needs no fault: a WAV of 4059 blocks is one
// short of the 4060 that the layout covers.
const FaultCase faultCases[] = {
    { "os error at block 2000", R"({"faults":{"failAtBlock":2000,"errno":5}})", 4060, ErrorAudioCDDevice, 1, 5, "damaged", false },
    { "sense at block 100", R"({"faults":{"failAtBlock":100,"sense":"0x052400"}})", 4060, ErrorAudioCDDevice, 0x052400, 0, "damaged", false },
    { "failing block 0, default sense", R"({"faults":{"failAtBlock":0}})", 4060, ErrorAudioCDDevice, 0x030C00, 0, "damaged", false },
    // The drive lost blocks and says it succeeded: what is left is no disc.
    { "short write reported as done", R"({"faults":{"shortWrite":true}})", 4060, ErrorIncompleteWrite, 0, 0, "damaged", false },
    { "written disc", R"({"medium":{"state":"closed"}})", 4060, ErrorNotBlank, 0, 0, "closed", false },
    { "pressed disc", R"({"medium":{"kind":"cd-rom","state":"closed"}})", 4060, ErrorNotBlank, 0, 0, "closed", false },
    { "DVD", R"({"medium":{"kind":"dvd"}})", 4060, ErrorAudioCDDevice, 0x053000, 0, "blank", false },
    { "no medium", R"({"medium":{"kind":"none"}})", 4060, ErrorAudioCDDevice, 0x023A00, 0, "blank", false },
    { "tray open", R"({"tray":"open"})", 4060, ErrorAudioCDDevice, 0x023A00, 0, "blank", false },
    { "too small a blank", R"({"medium":{"blocks":3000}})", 4060, ErrorNoSpace, 0, 0, "blank", false },
    { "input shorter than the layout", "{}", 4059, ErrorInputShort, 0, 0, "blank", false },
};
} // namespace

TEST_F(DiscKitBurn, FailedWritesReportTheCauseAndNeverSucceed)
{
    const auto src = TestEnvironment::freshFolder("burn-faults-src");
    for (const auto& c : faultCases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets a drive with its own drive.json additions, registered as the only virtual
        // drive.
        const auto drive = vrec::makeDrive("burn-fault", c.drive);
        Library::SetVirtualDriveFolders({ drive.getFullPathName().toStdString() });
        // The WAV is rewritten with this case's length.
        const auto wav = vrec::makeWav(src.getChildFile("_tempaudio.wav"), c.wavBlocks);
        vrec::Opened o;
        vrec::open(o, 0, true);
        ASSERT_NE(o.device, nullptr);
        auto* layout = vrec::makeLayout(tracks, "4006381333931");
        vrec::Recorder rec;
        auto* cd = job(o.device, wav, layout, nullptr, true, &rec);
        layout->Release();
        EXPECT_FALSE(cd->WriteDisc());
        EXPECT_EQ(cd->GetLastError(), c.jobError) << std::hex << cd->GetLastError();
        // For device errors, the device's sense and OS error values are checked; any other job
        // error only needs a non-empty message.
        if (c.jobError == ErrorAudioCDDevice)
        {
            EXPECT_EQ(o.device->GetLastError(), c.deviceError) << std::hex << o.device->GetLastError();
            EXPECT_EQ(o.device->GetLastSystemError(), c.systemError);
        }
        else
        {
            EXPECT_FALSE(vrec::utf8(cd->GetErrorMessage(c.jobError)).empty());
        }
        // drive.json is read again after the job to see the medium state the recorder left.
        const auto json = juce::JSON::parse(drive.getChildFile("drive.json"));
        EXPECT_EQ(json["medium"]["state"].toString().toStdString(), std::string(c.stateAfter));
        EXPECT_EQ(drive.getChildFile("disc.cue").existsAsFile(), c.discWritten);
        if (! c.discWritten)
            EXPECT_FALSE(drive.getChildFile("disc.bin").exists());
        cd->Release();
    }
}

TEST_F(DiscKitBurn, RecorderWithoutSessionAtOnceRefusesTheWriteMethod)
{
    const auto drive = vrec::makeDrive("burn-nosao", R"({"faults":{"refuseSAO":true}})");
    Library::SetVirtualDriveFolders({ drive.getFullPathName().toStdString() });
    vrec::Opened o;
    vrec::open(o, 0, true);
    ASSERT_NE(o.device, nullptr);
    auto* cd = Library::CreateAudioCD();
    cd->SetDevice(o.device);
    EXPECT_FALSE(cd->SetWriteMethod(4));
    // Without a method the write is refused before the medium is touched.
    EXPECT_FALSE(cd->WriteDisc());
    EXPECT_EQ(cd->GetLastError(), ErrorWriteMethod);
    cd->Release();
}

// Every case fails before writing, so one blank serves all of them and is checked to still be
// blank after each.
TEST_F(DiscKitBurn, LayoutsThatCannotBeWrittenAreRefusedBeforeWriting)
{
    struct Case
    {
        const char* name;
        std::vector<vrec::Track> tracks;
        const char* mcn;
        int error;
    };
    // The gap leaves block 1000 with no track, since track 1 ends at 999 and track 2 starts at
    // 1001. The overlap starts track 2 at 990, inside track 1. Index 1 at 1200 is past the end at
    // 999. An extra index of 0 falls on index 1, and 2000 is past the last block, 1999. The short
    // ISRC has 11 characters, and the MCN's thirteenth character is a letter.
    const Case cases[] = {
        { "track 1 not at 0", { { 5, 5, 1009, {}, "" } }, "", ErrorLayout },
        { "gap between tracks", { { 0, 0, 999, {}, "" }, { 1001, 1001, 2000, {}, "" } }, "", ErrorLayout },
        { "overlapping tracks", { { 0, 0, 999, {}, "" }, { 990, 1000, 2000, {}, "" } }, "", ErrorLayout },
        { "index 1 after the end", { { 0, 1200, 999, {}, "" } }, "", ErrorLayout },
        { "index points out of order", { { 0, 0, 1999, { 500, 400 }, "" } }, "", ErrorLayout },
        { "index point at index 1", { { 0, 0, 1999, { 0 }, "" } }, "", ErrorLayout },
        { "index point past the end", { { 0, 0, 1999, { 2000 }, "" } }, "", ErrorLayout },
        { "ISRC too short", { { 0, 0, 1999, {}, "USABC240001" } }, "", ErrorISRC },
        { "ISRC year not digits", { { 0, 0, 1999, {}, "USABCX400001" } }, "", ErrorISRC },
        { "MCN with a letter", { { 0, 0, 1999, {}, "" } }, "400638133393X", ErrorMCN },
    };
    const auto src = TestEnvironment::freshFolder("burn-layouts-src");
    // 2001 blocks reach the end of the longest layout here (block 2000), so no case fails for a
    // short input.
    const auto wav = vrec::makeWav(src.getChildFile("_tempaudio.wav"), 2001);
    const auto drive = vrec::makeDrive("burn-layouts");
    Library::SetVirtualDriveFolders({ drive.getFullPathName().toStdString() });
    vrec::Opened o;
    vrec::open(o, 0, true);
    ASSERT_NE(o.device, nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* layout = vrec::makeLayout(c.tracks, c.mcn);
        vrec::Recorder rec;
        auto* cd = job(o.device, wav, layout, nullptr, true, &rec);
        layout->Release();
        EXPECT_FALSE(cd->WriteDisc());
        EXPECT_EQ(cd->GetLastError(), c.error) << std::hex << cd->GetLastError();
        cd->Release();
        EXPECT_EQ(o.device->GetMediaIsBlank(), 1);
        EXPECT_FALSE(drive.getChildFile("disc.bin").exists());
    }
}

TEST_F(DiscKitBurn, StopDuringTheWriteEndsItWithTheKitsOwnText)
{
    // 4060 blocks at 4000 KB/s take about 2.4 s.
    const auto drive = vrec::makeDrive("burn-stop", R"({"writeKBps":4000})");
    Library::SetVirtualDriveFolders({ drive.getFullPathName().toStdString() });
    const auto wav = vrec::makeWav(TestEnvironment::freshFolder("burn-stop-src").getChildFile("_tempaudio.wav"), 4060);
    vrec::Opened o;
    vrec::open(o, 0, true);
    ASSERT_NE(o.device, nullptr);
    auto* layout = vrec::makeLayout(tracks, "");
    vrec::Recorder rec;
    rec.stopAt = 0.3;
    auto* cd = job(o.device, wav, layout, nullptr, true, &rec);
    layout->Release();
    EXPECT_FALSE(cd->WriteDisc());
    EXPECT_EQ(cd->GetLastError(), ErrorInterrupted);
    EXPECT_EQ(vrec::utf8(cd->GetErrorMessage(ErrorInterrupted)), "The write was interrupted by the user.");
    // Fewer than half of the 4060 blocks, that is under 2030, were written before the stop.
    EXPECT_LT(rec.lastPosition, 4060u / 2);
    cd->Release();
    // The blank was spent; nothing of the stopped write stays.
    EXPECT_EQ(o.device->GetMediaIsBlank(), 0);
    EXPECT_FALSE(drive.getChildFile("disc.bin").exists());
    EXPECT_FALSE(drive.getChildFile("disc.cue").exists());
}

TEST_F(DiscKitBurn, WriteSpeedAndBufferAreReportedWhileWriting)
{
    // The drive is set to report 7056 KB/s and a buffer of 4 × 1024 × 1024 bytes.
    const auto drive = vrec::makeDrive("burn-speed", R"({"writeKBps":7056,"bufferBytes":4194304})");
    Library::SetVirtualDriveFolders({ drive.getFullPathName().toStdString() });
    const auto wav = vrec::makeWav(TestEnvironment::freshFolder("burn-speed-src").getChildFile("_tempaudio.wav"), 1000);
    vrec::Opened o;
    vrec::open(o, 0, true);
    ASSERT_NE(o.device, nullptr);
    EXPECT_EQ(o.device->GetMaxWriteSpeedKB(), 7056);
    EXPECT_TRUE(o.device->SetWriteSpeedKB(7056));

    // Samples the device's speed and buffer inside the progress callback, while the write is
    // running; afterwards the current speed reads 0.
    struct Watch : vrec::Recorder
    {
        IDevice* device = nullptr;
        int speed = 0, fill = 0, capacity = 0;
        void OnProgress(unsigned position, unsigned all) override
        {
            note(position, all);
            speed = device->GetCurrentWriteSpeedKB();
            fill = device->GetBufferFillBytes();
            capacity = device->GetBufferCapacityBytes();
        }
    } watch;
    watch.device = o.device;
    // One track of 1000 blocks, matching the 1000-block WAV.
    auto* layout = vrec::makeLayout({ { 0, 0, 999, {}, "" } }, "");
    auto* cd = job(o.device, wav, layout, nullptr, true, &watch);
    layout->Release();
    EXPECT_TRUE(cd->WriteDisc());
    cd->Release();
    EXPECT_EQ(watch.speed, 7056);
    EXPECT_EQ(watch.capacity, 4194304);
    EXPECT_GT(watch.fill, 0);
    EXPECT_EQ(o.device->GetCurrentWriteSpeedKB(), 0);
    const auto manifest = juce::JSON::parse(drive.getChildFile("manifest.json"));
    // The manifest records the speed used for the write.
    EXPECT_EQ((int) manifest["speedKB"], 7056);
}
