// Drive listing, medium queries, tray and erase of the recording layer, on
// virtual recorder folders.
#include <gtest/gtest.h>

#include "support/TestEnvironment.h"
#include "support/VirtualRecorder.h"

#include "disckit/IDevice.h"
#include "disckit/IDeviceCallback13.h"
#include "disckit/IDeviceEnum.h"
#include "disckit/IEngine.h"
#include "disckit/KitTypes.h"
#include "disckit/Library.h"

using namespace disckit;

namespace
{
// Real drives are turned off in SetUp so that only the virtual folders are listed. TearDown
// empties the folder list so that no test sees another test's drives.
class DiscKitDevice : public ::testing::Test
{
protected:
    void SetUp() override { Library::SetRealDrivesEnabled(false); }
    void TearDown() override { Library::SetVirtualDriveFolders({}); }
};

// Reads the description into a 512-unit UTF-16 buffer and returns it as UTF-8.
std::string description(IDevice* d)
{
    char16_t buffer[512];
    d->GetDescription(buffer, 512);
    return vrec::utf8(buffer);
}
} // namespace

TEST_F(DiscKitDevice, ListsVirtualRecordersInOrderAndOpensThemExclusivelyOnlyWhenAsked)
{
    const auto a = vrec::makeDrive("dev-a", R"({"name":"First Recorder"})");
    const auto b = vrec::makeDrive("dev-b", R"({"name":"Zweiter Brenner \u00e4","write":false})");
    const auto busy = vrec::makeDrive("dev-busy", R"({"faults":{"inUse":true}})");
    // The fourth path does not exist. It is still counted in the list, but GetItem gives null for
    // it.
    Library::SetVirtualDriveFolders({ a.getFullPathName().toStdString(), b.getFullPathName().toStdString(),
                                      busy.getFullPathName().toStdString(), "/nonexistent/recorder" });

    auto* engine = Library::CreateEngine();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->GetDevices(), nullptr);   // not before Initialize
    ASSERT_TRUE(engine->Initialize());
    auto* list = engine->GetDevices();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 4);
    // Indices outside 0 to count-1 give null, not an error object.
    EXPECT_EQ(list->GetItem(4, false), nullptr);
    EXPECT_EQ(list->GetItem(-1, false), nullptr);
    EXPECT_EQ(list->GetItem(3, false), nullptr);   // folder gone

    auto* first = list->GetItem(0, false);
    ASSERT_NE(first, nullptr);
    // Drive letters follow list order, starting at 'A'.
    EXPECT_EQ(first->GetDriveLetter(), 'A');
    EXPECT_EQ(description(first), "First Recorder");
    EXPECT_TRUE(first->GetWritePossible());
    // A 6-unit buffer holds five characters and the terminator, so "First Recorder" is cut to
    // "First".
    char16_t tiny[6];
    first->GetDescription(tiny, 6);
    EXPECT_EQ(vrec::utf8(tiny), "First");

    auto* second = list->GetItem(1, false);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetDriveLetter(), 'B');
    EXPECT_EQ(description(second), "Zweiter Brenner \xc3\xa4");
    EXPECT_FALSE(second->GetWritePossible());
    EXPECT_TRUE(second->GetReadPossible());

    // Exclusive: once per drive, while the holder keeps it; listing and
    // shared opens do not count.
    auto* held = list->GetItem(0, true);
    ASSERT_NE(held, nullptr);
    // A second exclusive open fails while the first is held, while a shared open still succeeds;
    // after Release an exclusive open works again.
    EXPECT_EQ(list->GetItem(0, true), nullptr);
    auto* shared = list->GetItem(0, false);
    EXPECT_NE(shared, nullptr);
    held->Release();
    auto* again = list->GetItem(0, true);
    EXPECT_NE(again, nullptr);
    again->Release();
    shared->Release();

    // A drive in use by another program opens only for sharing.
    EXPECT_EQ(list->GetItem(2, true), nullptr);
    auto* busyShared = list->GetItem(2, false);
    EXPECT_NE(busyShared, nullptr);
    busyShared->Release();

    first->Release();
    second->Release();
    list->Release();
    engine->Shutdown();
    engine->Release();
}

TEST_F(DiscKitDevice, MediumStatesAsTheDialogsSeeThem)
{
    struct Case
    {
        const char* name;
        const char* drive;
        // 0 means ready. 0x023A00 is the code whose text is "Medium not present.", as
        // ErrorTextsOfDeviceCodes checks.
        int ready;            // GetMediumReady
        bool cd, dvd;
        int blank;
        uint32_t free;
        int profile;
        int maxWrite;
    };
    // Free space is non-zero only for blank media. The read-only cases show that a drive with no
    // medium settings holds a blank disc of 359849 blocks, and that a drive without write gives a
    // max write speed of 0 even on blank media.
    const Case cases[] = {
        { "blank CD-R", R"({"medium":{"blocks":355500}})", 0, true, false, 1, 355500, 0x09, 7056 },
        { "blank CD-RW", R"({"medium":{"kind":"cd-rw","blocks":300000}})", 0, true, false, 1, 300000, 0x0A, 7056 },
        { "written CD-R", R"({"medium":{"state":"closed"}})", 0, true, false, 0, 0, 0x09, 7056 },
        { "pressed CD", R"({"medium":{"kind":"cd-rom","state":"closed"}})", 0, true, false, 0, 0, 0x08, 0 },
        { "DVD", R"({"medium":{"kind":"dvd","state":"closed"}})", 0, false, true, 0, 0, 0x10, 7056 },
        { "empty tray", R"({"medium":{"kind":"none"}})", 0x023A00, false, false, 0, 0, 0, 0 },
        { "tray open", R"({"tray":"open"})", 0x023A00, false, false, 0, 0, 0, 0 },
        // A blank disc is blank in any drive; the drive just cannot write on it.
        { "read-only drive, blank", R"({"write":false})", 0, true, false, 1, 359849, 0x09, 0 },
        { "read-only drive, blank CD-RW", R"({"write":false,"medium":{"kind":"cd-rw","blocks":300000}})", 0, true, false, 1, 300000, 0x0A, 0 },
        { "read-only drive, pressed CD", R"({"write":false,"medium":{"kind":"cd-rom","state":"closed"}})", 0, true, false, 0, 0, 0x08, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto drive = vrec::makeDrive("dev-medium", c.drive);
        Library::SetVirtualDriveFolders({ drive.getFullPathName().toStdString() });
        vrec::Opened o;
        vrec::open(o, 0, false);
        // ASSERT ends this case if the drive could not be opened.
        ASSERT_NE(o.device, nullptr);
        EXPECT_EQ(o.device->GetMediumReady(), c.ready);
        EXPECT_EQ(o.device->GetMediaIsCD(), c.cd);
        EXPECT_EQ(o.device->GetMediaIsDVD(), c.dvd);
        EXPECT_EQ(o.device->GetMediaIsBlank(), c.blank);
        EXPECT_EQ(o.device->GetMediaFreeSpace(), c.free);
        EXPECT_EQ(o.device->GetMediaProfile(), c.profile);
        EXPECT_EQ(o.device->GetMaxWriteSpeedKB(), c.maxWrite);
        // The read speed is 7056 whenever a medium is ready, and 0 otherwise.
        EXPECT_EQ(o.device->GetMaxReadSpeedKB(), c.ready == 0 ? 7056 : 0);
    }
}

TEST_F(DiscKitDevice, AFolderHoldingADiscMadeElsewhereReadsAsAWrittenCD)
{
    // A disc laid down by a script, with no state in drive.json at all.
    const auto drive = TestEnvironment::freshFolder("dev-script");
    // The image is 300 sectors of 2352 zero bytes, with a cue sheet for one audio track; no
    // drive.json is written.
    drive.getChildFile("disc.bin").replaceWithData(std::vector<char>(2352 * 300, 0).data(), 2352 * 300);
    drive.getChildFile("disc.cue").replaceWithText("FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n",
                                                   false, false, "\n");
    Library::SetVirtualDriveFolders({ drive.getFullPathName().toStdString() });
    vrec::Opened o;
    vrec::open(o, 0, false);
    ASSERT_NE(o.device, nullptr);
    EXPECT_EQ(o.device->GetMediumReady(), 0);
    EXPECT_TRUE(o.device->GetMediaIsCD());
    EXPECT_EQ(o.device->GetMediaIsBlank(), 0);
    EXPECT_TRUE(o.device->GetReadPossible());
    EXPECT_GT(o.device->GetMaxReadSpeedKB(), 0);
}

TEST_F(DiscKitDevice, TrayOpensAndCloses)
{
    const auto drive = vrec::makeDrive("dev-tray");
    Library::SetVirtualDriveFolders({ drive.getFullPathName().toStdString() });
    vrec::Opened o;
    vrec::open(o, 0, true);
    ASSERT_NE(o.device, nullptr);
    // Opening the tray makes the medium not ready and is stored as "open" under "tray" in the
    // folder's drive.json.
    EXPECT_TRUE(o.device->Eject(true, true));
    EXPECT_NE(o.device->GetMediumReady(), 0);
    EXPECT_EQ(juce::JSON::parse(drive.getChildFile("drive.json"))["tray"].toString(), juce::String("open"));
    // Closing the tray brings back the default blank medium.
    EXPECT_TRUE(o.device->Eject(false, true));
    EXPECT_EQ(o.device->GetMediumReady(), 0);
    EXPECT_EQ(o.device->GetMediaIsBlank(), 1);
}

TEST_F(DiscKitDevice, EraseBlanksARewritableDiscOnly)
{
    struct Progress : IDeviceCallback13
    {
        std::vector<double> seen;
        void OnEraseProgress(double percent) override { seen.push_back(percent); }
    };
    struct Case
    {
        const char* name;
        const char* drive;
        bool exclusive;
        bool ok;
        int deviceError;
    };
    // Only a CD-RW opened exclusively erases. A CD-R, an empty tray and a shared open each fail
    // with their own device code.
    const Case cases[] = {
        { "CD-RW", R"({"medium":{"kind":"cd-rw","state":"closed"}})", true, true, 0 },
        { "CD-R", R"({"medium":{"kind":"cd-r","state":"closed"}})", true, false, 0x053000 },
        { "no medium", R"({"medium":{"kind":"none"}})", true, false, 0x023A00 },
        { "not opened exclusively", R"({"medium":{"kind":"cd-rw","state":"closed"}})", false, false, 0x020408 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto drive = vrec::makeDrive("dev-erase", c.drive);
        // These files are placed in the folder so that a successful erase can be seen to remove
        // them and a failed one to keep them.
        for (auto name : { "disc.cue", "disc.bin", "disc.toc", "manifest.json", "session2.iso" })
            drive.getChildFile(name).replaceWithText("x");
        Library::SetVirtualDriveFolders({ drive.getFullPathName().toStdString() });
        vrec::Opened o;
        vrec::open(o, 0, c.exclusive);
        ASSERT_NE(o.device, nullptr);
        Progress progress;
        o.device->SetCallback13(&progress);
        EXPECT_EQ(o.device->Erase13(EraseQuick), c.ok);
        // The drive is refreshed before its medium state is read again after the erase.
        o.device->Refresh();
        if (c.ok)
        {
            EXPECT_EQ(o.device->GetMediaIsBlank(), 1);
            EXPECT_FALSE(drive.getChildFile("disc.cue").exists());
            EXPECT_FALSE(drive.getChildFile("session2.iso").exists());
            ASSERT_FALSE(progress.seen.empty());
            // The last progress report is always 100, whatever came before it.
            EXPECT_DOUBLE_EQ(progress.seen.back(), 100.0);
        }
        else
        {
            EXPECT_EQ(o.device->GetLastError(), c.deviceError) << std::hex << o.device->GetLastError();
            EXPECT_TRUE(drive.getChildFile("disc.cue").exists());
        }
    }
}

TEST_F(DiscKitDevice, ErrorTextsOfDeviceCodes)
{
    const auto drive = vrec::makeDrive("dev-texts");
    Library::SetVirtualDriveFolders({ drive.getFullPathName().toStdString() });
    vrec::Opened o;
    vrec::open(o, 0, false);
    ASSERT_NE(o.device, nullptr);
    EXPECT_EQ(vrec::utf8(o.device->GetErrorMessage(0x023A00)), "Medium not present.");
    // A code with no text of its own comes back as "Sense 0x" followed by six lowercase hex
    // digits.
    EXPECT_EQ(vrec::utf8(o.device->GetErrorMessage(0x0B4700)), "Sense 0x0b4700.");
}
