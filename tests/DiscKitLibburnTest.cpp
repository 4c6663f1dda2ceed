// The real-drive back end: the libburn calls of an audio job checked against
// a recording fake (there is no drive here), and a data session written
// through libburn itself onto a "stdio:" pseudo-drive.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "support/TestEnvironment.h"
#include "support/VirtualRecorder.h"

#include "disckit/BurnApi.h"
#include "disckit/Device.h"
#include "disckit/IAudioCD.h"
#include "disckit/IAudioInput.h"
#include "disckit/IAudioInputList.h"
#include "disckit/ICDSession.h"
#include "disckit/ICDText.h"
#include "disckit/IDataDisc.h"
#include "disckit/IDeviceCallback13.h"
#include "disckit/KitText.h"
#include "disckit/KitTypes.h"
#include "disckit/Library.h"
#include "disckit/RealDrive.h"

using namespace disckit;

namespace
{
// A libburn stand-in that records each call with its arguments and plays a
// drive that writes everything (or fails, or is stopped).
struct FakeBurn
{
    // Each call to the api table, logged as text in the order it was made; the audio test compares
    // this list with its expected list.
    std::vector<std::string> calls;
    // The one drive description handed out by drive_scan_and_grab. It can write CD-R and CD-RW,
    // SAO and TAO.
    burn::burn_drive_info info {};
    // The addresses of these ints serve as opaque handles: element 0 for the drive, 1 for the
    // disc, 2 for the session, 3 for every track and 4 for the write options.
    int dummy[8] {};
    // Every source handed to a track, each with a reference taken in track_set_source and dropped
    // in the destructor.
    std::vector<burn::burn_source*> sources;
    std::vector<uint8_t> leadinText;
    std::string mcn;
    // Progress polls since disc_write reset it to zero; it decides when writing reads the sources
    // and when the drive goes idle.
    int statusPolls = 0;
    bool wroteWell = true;
    bool cancelled = false;
    std::vector<std::string> messages;   // handed out by msgs_obtain
    std::vector<std::string> failureMessages;   // queued when the write starts
    // The table of function objects that RealDrive calls instead of libburn; the constructor fills
    // in every entry the tests reach.
    BurnApi api;

    burn::burn_drive* drive() { return reinterpret_cast<burn::burn_drive*>(&dummy[0]); }

    void log(const std::string& s) { calls.push_back(s); }

    FakeBurn()
    {
        using namespace burn;
        std::strcpy(info.vendor, "FAKE");
        std::strcpy(info.product, "RECORDER");
        info.write_cdr = 1;
        info.write_cdrw = 1;
        info.sao_block_types = BURN_BLOCK_SAO;
        info.tao_block_types = BURN_BLOCK_MODE1;
        info.drive = drive();
        api.initialize = [] { return 1; };
        api.msgs_set_severities = [](const char*, const char*, const char*) { return 1; };
        // Queued messages are handed out one per call, each with code 0x20000 and severity
        // FAILURE; 0 is returned once the queue is empty.
        api.msgs_obtain = [this](const char*, int* code, char* text, int* os, char* sev) {
            if (messages.empty())
                return 0;
            *code = 0x20000;
            *os = 0;
            std::strcpy(sev, "FAILURE");
            std::strcpy(text, messages.front().c_str());
            messages.erase(messages.begin());
            return 1;
        };
        api.drive_scan_and_grab = [this](burn_drive_info** i, const char* adr, int) {
            log(std::string("grab ") + adr);
            *i = &info;
            return 1;
        };
        api.drive_info_free = [this](burn_drive_info*) { log("info_free"); };
        api.drive_release = [this](burn_drive*, int eject) { log("release " + std::to_string(eject)); };
        api.drive_grab = [this](burn_drive*, int load) { log("regrab " + std::to_string(load)); return 1; };
        api.drive_get_drive_role = [](burn_drive*) { return 1; };
        // Each poll with a progress struct counts up. Poll 2 reads every source unless the job was
        // cancelled, and after poll 3 the drive reports idle. While writing, the buffer shows 400
        // of 1000 free.
        api.drive_get_status = [this](burn_drive*, burn_progress* p) {
            if (p == nullptr)
                return BURN_DRIVE_IDLE == BURN_DRIVE_IDLE && statusPolls == 0 ? BURN_DRIVE_WRITING : BURN_DRIVE_IDLE;
            ++statusPolls;
            if (statusPolls > 3)
                return BURN_DRIVE_IDLE;
            // libburn reads the sources while it writes.
            if (statusPolls == 2 && ! cancelled)
                drain();
            p->buffer_capacity = 1000;
            p->buffer_available = 400;
            return BURN_DRIVE_WRITING;
        };
        api.drive_cancel = [this](burn_drive*) { log("cancel"); cancelled = true; };
        // The write counts as good only if wroteWell is set and no cancel came.
        api.drive_wrote_well = [this](burn_drive*) { return wroteWell && ! cancelled ? 1 : 0; };
        api.drive_set_speed = [this](burn_drive*, int r, int w) { log("speed " + std::to_string(r) + " " + std::to_string(w)); };
        api.drive_get_write_speed = [](burn_drive*) { return 7056; };
        api.drive_get_read_speed = [](burn_drive*) { return 7056; };
        api.disc_get_status = [](burn_drive*) { return BURN_DISC_BLANK; };
        api.disc_get_profile = [](burn_drive*, int* p, char* name) { *p = 0x09; std::strcpy(name, "CD-R"); return 1; };
        api.disc_erasable = [](burn_drive*) { return 0; };
        // Always 359849 blocks of 2048 bytes free.
        api.disc_available_space = [](burn_drive*, burn_write_opts*) { return (off_t) 359849 * 2048; };
        api.disc_track_lba_nwa = [](burn_drive*, burn_write_opts*, int, int* lba, int* nwa) { *lba = 0; *nwa = 0; return 1; };
        api.disc_erase = [this](burn_drive*, int fast) { log("erase " + std::to_string(fast)); };
        api.disc_create = [this] { log("disc_create"); return reinterpret_cast<burn_disc*>(&dummy[1]); };
        api.disc_free = [this](burn_disc*) { log("disc_free"); };
        api.disc_add_session = [this](burn_disc*, burn_session*, unsigned) { log("disc_add_session"); return 1; };
        api.session_create = [this] { log("session_create"); return reinterpret_cast<burn_session*>(&dummy[2]); };
        api.session_free = [this](burn_session*) { log("session_free"); };
        api.session_add_track = [this](burn_session*, burn_track*, unsigned) { log("session_add_track"); return 1; };
        api.track_create = [this] { log("track_create"); return reinterpret_cast<burn_track*>(&dummy[3]); };
        api.track_free = [this](burn_track*) { log("track_free"); };
        api.track_define_data = [this](burn_track*, int offset, int tail, int pad, int mode) {
            log("define_data " + std::to_string(offset) + " " + std::to_string(tail) + " " + std::to_string(pad) + " "
                + (mode == BURN_AUDIO ? "audio" : mode == BURN_MODE1 ? "mode1" : "?"));
        };
        api.track_set_source = [this](burn_track*, burn_source* s) {
            // The extra reference keeps the source readable for drain after RealDrive drops its
            // own; the logged size is the source's byte count.
            ++s->refcount;
            sources.push_back(s);
            log("set_source " + std::to_string((long long) s->get_size(s)));
            return (int) BURN_SOURCE_OK;
        };
        api.source_free = [](burn_source* s) { burn::burn_source_free(s); };
        api.track_set_isrc_string = [this](burn_track*, char* isrc, int) {
            log(std::string("isrc ") + isrc);
            // The NUL written at index 12 makes a read-only ISRC buffer fail here, as it would in
            // libburn.
            isrc[12] = 0;   // as libburn does: the buffer must be writable
            return 1;
        };
        api.track_set_index = [this](burn_track*, int n, unsigned lba, int) {
            log("index " + std::to_string(n) + " " + std::to_string(lba));
            return 1;
        };
        api.track_set_pregap_size = [this](burn_track*, int size, int) { log("pregap " + std::to_string(size)); return 1; };
        api.write_opts_new = [this](burn_drive*) { log("opts_new"); return reinterpret_cast<burn_write_opts*>(&dummy[4]); };
        api.write_opts_free = [this](burn_write_opts*) { log("opts_free"); };
        api.write_opts_set_write_type = [this](burn_write_opts*, burn_write_types t, int b) {
            log(std::string("write_type ") + (t == BURN_WRITE_SAO ? "SAO" : t == BURN_WRITE_TAO ? "TAO" : "?") + " "
                + std::to_string(b));
            return 1;
        };
        api.write_opts_set_simulate = [this](burn_write_opts*, int v) { log("simulate " + std::to_string(v)); return 1; };
        api.write_opts_set_underrun_proof = [this](burn_write_opts*, int v) { log("underrun_proof " + std::to_string(v)); return 1; };
        api.write_opts_set_multi = [this](burn_write_opts*, int v) { log("multi " + std::to_string(v)); };
        api.write_opts_set_mediacatalog = [this](burn_write_opts*, const unsigned char* m) {
            mcn.assign(reinterpret_cast<const char*>(m), 13);
            log("mediacatalog " + mcn);
        };
        api.write_opts_set_has_mediacatalog = [this](burn_write_opts*, int v) { log("has_mediacatalog " + std::to_string(v)); };
        api.write_opts_set_leadin_text = [this](burn_write_opts*, unsigned char* packs, int n, int flag) {
            // Keeps a copy of the n 18-byte packs so the test can check their count.
            leadinText.assign(packs, packs + n * 18);
            log("leadin_text " + std::to_string(n) + " " + std::to_string(flag));
            return 1;
        };
        api.precheck_write = [this](burn_write_opts*, burn_disc*, char*, int) { log("precheck"); return 1; };
        // Starting the write resets the poll count and only then queues the failure messages, so
        // they show up during the status loop.
        api.disc_write = [this](burn_write_opts*, burn_disc*) {
            log("disc_write");
            statusPolls = 0;
            messages = failureMessages;
        };
    }

    ~FakeBurn()
    {
        // Drops the reference taken in track_set_source, once per source.
        for (auto* s : sources)
            burn::burn_source_free(s);
    }

    // Reads every source to its end, as libburn's writer does.
    uint64_t bytesRead = 0;
    // Reads each source in 2352-byte pieces until read returns 0 or less. bytesRead keeps the
    // total, so the audio test can compare it with the PCM size.
    void drain()
    {
        std::vector<unsigned char> buf(2352);
        for (auto* s : sources)
            for (int n; (n = s->read(s, buf.data(), (int) buf.size())) > 0;)
                bytesRead += (uint64_t) n;
    }
};

std::u16string u(const std::string& s) { return KitText::fromUtf8(s); }

// Builds an audio job for one WAV input on the given device, with write method 4, the layout, the
// CD-TEXT and the close flag. The caller must Release the result.
IAudioCD* audioJob(IDevice* device, const juce::File& wav, ICDSession* layout, ICDText* text, bool close,
                   IAudioCDCallback* callback)
{
    auto* cd = Library::CreateAudioCD();
    auto* input = Library::CreateAudioInput();
    input->SetFilePath(u(wav.getFullPathName().toStdString()).c_str());
    cd->GetAudioInputs()->Add(input);
    input->Release();
    cd->SetDevice(device);
    cd->SetCallback(callback);
    // Method 4 is expected to be accepted on the fake drive; the stdio test shows the same method
    // refused on libburn's pseudo-drive.
    EXPECT_TRUE(cd->SetWriteMethod(4));
    cd->SetSessionLayout(layout);
    cd->SetCDTextObject(text);
    cd->SetCloseDisc(close);
    return cd;
}

// Opens the back end on the fake api table and wraps it as drive '7'. A poll interval of 0 makes
// the status loop run without waiting. Null is returned if the open fails.
IDevice* fakeDevice(FakeBurn& fake)
{
    auto backend = RealDrive::open(fake.api, "/dev/sr7", true);
    if (backend == nullptr)
        return nullptr;
    backend->pollInterval = std::chrono::milliseconds(0);
    return Device::wrap(std::move(backend), DriveLocation { false, "/dev/sr7", '7' }, true);
}

} // namespace

TEST(DiscKitLibburn, AudioJobMakesTheExpectedLibburnCalls)
{
    FakeBurn fake;
    IDevice* device = fakeDevice(fake);
    ASSERT_NE(device, nullptr);
    std::vector<uint8_t> pcm;
    // Makes 4060 sectors of audio; pcm receives the bytes, for comparison with what the sources
    // hand out.
    const auto wav = vrec::makeWav(TestEnvironment::freshFolder("libburn-audio").getChildFile("_tempaudio.wav"), 4060, &pcm);
    // The track sizes are 1010, 2650 and 400 sectors, which the set_source sizes show. Track 2
    // starts at 1010 and its index 1 at 1160, giving "index 1 150", and its extra offset 2000
    // becomes "index 2 2150". Track 3 starts at index 1 itself, so its offsets 100 and 250 stay as
    // they are.
    auto* layout = vrec::makeLayout({ { 0, 0, 1009, {}, "USABC2400001" },
                                      { 1010, 1160, 3659, { 2000 }, "" },
                                      { 3660, 3660, 4059, { 100, 250 }, "DEXYZ2400003" } },
                                    "4006381333931");
    auto* text = Library::CreateCDText();
    text->SetItem(0x80, 0, u"Album");
    text->SetItem(0x80, 1, u"One");
    text->SetItem(0x80, 2, u"Two");
    text->SetItem(0x80, 3, u"Three");
    vrec::Recorder rec;
    // The disc is not closed, which shows up as "multi 1".
    auto* cd = audioJob(device, wav, layout, text, false, &rec);
    layout->Release();
    text->Release();
    EXPECT_TRUE(cd->WriteDisc()) << vrec::utf8(cd->GetErrorMessage(cd->GetLastError()));
    cd->Release();

    // After the first track, each track gets "pregap -1" and its own index entries. The catalog
    // number goes to mediacatalog, and the four titles give five lead-in packs. After disc_write
    // the drive is released and grabbed again without eject, and the options, disc and session are
    // freed last.
    const std::vector<std::string> expected = {
        "grab /dev/sr7",
        "disc_create", "session_create", "disc_add_session",
        "track_create", "define_data 0 0 1 audio", "set_source " + std::to_string(1010 * 2352),
        "index 1 0", "isrc USABC2400001", "session_add_track", "track_free",
        "track_create", "define_data 0 0 1 audio", "set_source " + std::to_string(2650 * 2352),
        "pregap -1", "index 0 0", "index 1 150", "index 2 2150", "session_add_track", "track_free",
        "track_create", "define_data 0 0 1 audio", "set_source " + std::to_string(400 * 2352),
        "pregap -1", "index 1 0", "index 2 100", "index 3 250", "isrc DEXYZ2400003", "session_add_track", "track_free",
        "opts_new", "write_type SAO 16384", "simulate 0", "underrun_proof 1", "multi 1",
        "mediacatalog 4006381333931", "has_mediacatalog 1", "leadin_text 5 0", "precheck",
        "speed 0 0", "disc_write",
        "release 0", "regrab 0",
        "opts_free", "disc_free", "session_free",
    };
    EXPECT_EQ(fake.calls, expected);
    // Only the first differing call is reported, since everything after it usually shifts.
    for (size_t i = 0; i < std::max(fake.calls.size(), expected.size()); ++i)
        if (i >= fake.calls.size() || i >= expected.size() || fake.calls[i] != expected[i])
        {
            ADD_FAILURE() << "call " << i << ": " << (i < fake.calls.size() ? fake.calls[i] : "-") << " instead of "
                          << (i < expected.size() ? expected[i] : "-");
            break;
        }
    // The sources hand libburn the input's PCM, track after track.
    EXPECT_EQ(fake.bytesRead, pcm.size());
    // The recorder's last position is in sectors: all 4060 of them.
    EXPECT_EQ(rec.lastPosition, 4060u);
    EXPECT_EQ(fake.leadinText.size(), 5u * 18u);   // two text packs, three size packs
    device->Release();
}

TEST(DiscKitLibburn, StopCancelsAndFailuresCarryTheSenseData)
{
    struct Case
    {
        const char* name;
        bool stop;
        bool wroteWell;
        std::string message;
        int jobError;
        int deviceError;
    };
    // Stopping the job cancels the drive and gives ErrorInterrupted. A message holding sense bytes
    // [5 24 00] gives ErrorAudioCDDevice and device error 0x052400. A failure message without
    // sense bytes gives ErrorDriveFailed, with the message's text in the job's error text.
    const Case cases[] = {
        { "stopped", true, true, "", ErrorInterrupted, 0 },
        { "sense from the drive", false, false,
          "SCSI error condition on command 2Ah WRITE(10): [5 24 00] Invalid field in CDB", ErrorAudioCDDevice, 0x052400 },
        { "failure without sense", false, false, "Burn run failed", ErrorDriveFailed, 0 },
    };
    const auto wav = vrec::makeWav(TestEnvironment::freshFolder("libburn-fail").getChildFile("_tempaudio.wav"), 1000);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeBurn fake;
        fake.wroteWell = c.wroteWell;
        IDevice* device = fakeDevice(fake);
        ASSERT_NE(device, nullptr);
        auto* layout = vrec::makeLayout({ { 0, 0, 999, {}, "" } }, "");
        vrec::Recorder rec;
        rec.stopAt = c.stop ? 0.0 : 2.0;
        rec.lastAll = 1;   // stop at the first question
        auto* cd = audioJob(device, wav, layout, nullptr, true, &rec);
        layout->Release();
        // The message is queued before WriteDisc, and disc_write moves it into the message queue
        // once writing starts.
        if (! c.message.empty())
            fake.failureMessages.push_back(c.message);
        EXPECT_FALSE(cd->WriteDisc());
        EXPECT_EQ(cd->GetLastError(), c.jobError) << std::hex << cd->GetLastError();
        if (c.jobError == ErrorAudioCDDevice)
            EXPECT_EQ(device->GetLastError(), c.deviceError);
        if (c.stop)
            EXPECT_NE(std::find(fake.calls.begin(), fake.calls.end(), "cancel"), fake.calls.end());
        if (c.jobError == ErrorDriveFailed)
            EXPECT_NE(vrec::utf8(cd->GetErrorMessage(c.jobError)).find("Burn run failed"), std::string::npos);
        cd->Release();
        device->Release();
    }
}

TEST(DiscKitLibburn, DataSessionThroughLibburnOntoAStdioDrive)
{
    const auto folder = TestEnvironment::freshFolder("libburn-stdio");
    const auto tree = folder.getChildFile("tree");
    tree.createDirectory();
    tree.getChildFile("file.bin").replaceWithText(juce::String::repeatedString("0123456789", 50000));
    const auto iso = folder.getChildFile("image.iso");
    // genisoimage builds a Rock Ridge image of one 500,000-byte file; the assert fails if the tool
    // fails or is missing.
    const auto r = vrec::run({ "genisoimage", "-quiet", "-R", "-o", iso.getFullPathName(), tree.getFullPathName() });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto target = folder.getChildFile("medium.iso");

    // This overload is given no api table, so the writing goes through libburn onto the file named
    // after "stdio:".
    auto backend = RealDrive::open("stdio:" + target.getFullPathName().toStdString(), true);
    ASSERT_NE(backend, nullptr);
    backend->pollInterval = std::chrono::milliseconds(5);
    IDevice* device = Device::wrap(std::move(backend), DriveLocation { false, "stdio", '9' }, true);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetMediumReady(), 0);
    // An empty target is ready and starts its new session at address 0.
    EXPECT_EQ(device->GetNewSessionStartAddress(), 0);

    auto* d = Library::CreateDataDisc();
    d->SetDevice(device);
    d->SetCloseDisc(true);
    vrec::Recorder rec;
    d->SetCallback14(&rec);
    // libburn's pseudo-drive writes data Track-At-Once, never audio.
    auto* cd = Library::CreateAudioCD();
    cd->SetDevice(device);
    EXPECT_FALSE(cd->SetWriteMethod(4));
    cd->Release();
    ASSERT_TRUE(d->SetWriteMethod(2));

    // A start address of 150 is refused on this target with ErrorStartAddress, and only 0 is
    // accepted.
    d->SetSessionStartAddress(150);
    EXPECT_FALSE(d->WriteImageToDisc(u(iso.getFullPathName().toStdString()).c_str(), false));
    EXPECT_EQ(d->GetLastError(), ErrorStartAddress);

    d->SetSessionStartAddress(0);
    ASSERT_TRUE(d->WriteImageToDisc(u(iso.getFullPathName().toStdString()).c_str(), false))
        << vrec::utf8(d->GetErrorMessage(d->GetLastError()));
    // The target file must be byte for byte the image that was written.
    EXPECT_TRUE(target.hasIdenticalContentTo(iso));
    // For this data job, the recorder's last position equals the image size in bytes.
    EXPECT_EQ(rec.lastPosition, (uint64_t) iso.getSize());
    d->Release();
    device->Release();
}

TEST(DiscKitLibburn, EraseOfARewritableDiscThroughLibburn)
{
    struct Progress : IDeviceCallback13
    {
        std::vector<double> seen;
        void OnEraseProgress(double percent) override { seen.push_back(percent); }
    };
    for (bool erasable : { true, false })
    {
        SCOPED_TRACE(erasable ? "CD-RW" : "CD-R");
        FakeBurn fake;
        fake.api.disc_erasable = [erasable](burn::burn_drive*) { return erasable ? 1 : 0; };
        // Without a progress struct the drive reports erasing. Each poll adds 0x4000 sectors of
        // 0x10000, so the first poll is 25% and the fourth reaches 100% and goes idle.
        fake.api.drive_get_status = [&fake](burn::burn_drive*, burn::burn_progress* p) {
            if (p == nullptr)
                return burn::BURN_DRIVE_ERASING;
            ++fake.statusPolls;
            p->sector = fake.statusPolls * 0x4000;
            p->sectors = 0x10000;
            return fake.statusPolls > 3 ? burn::BURN_DRIVE_IDLE : burn::BURN_DRIVE_ERASING;
        };
        IDevice* device = fakeDevice(fake);
        ASSERT_NE(device, nullptr);
        Progress progress;
        device->SetCallback13(&progress);
        EXPECT_EQ(device->Erase13(EraseQuick), erasable);
        if (erasable)
        {
            // "erase 1" is the fast flag that EraseQuick maps to.
            EXPECT_NE(std::find(fake.calls.begin(), fake.calls.end(), "erase 1"), fake.calls.end());
            ASSERT_GE(progress.seen.size(), 2u);
            EXPECT_DOUBLE_EQ(progress.seen[0], 25.0);
            EXPECT_DOUBLE_EQ(progress.seen.back(), 100.0);
        }
        else
        {
            EXPECT_EQ(std::find(fake.calls.begin(), fake.calls.end(), "erase 1"), fake.calls.end());
            // A disc that cannot be erased fails before any erase call, with the same code as the
            // virtual CD-R case.
            EXPECT_EQ(device->GetLastError(), 0x053000);
        }
        device->Release();
    }
}
