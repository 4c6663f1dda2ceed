// The virtual recorder's own files are outside input: drive.json, the disc's
// manifest and cue sheet are checked before anything converts them or hands
// them to libcdio, and a disc whose files disagree is refused whole.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cdio/cdio.h>
#include <cdio/logging.h>

#include "disckit/CueSheetCheck.h"
#include "disckit/DiscReader.h"
#include "disckit/ErrorText.h"
#include "disckit/IAudioCD.h"
#include "disckit/IAudioInput.h"
#include "disckit/IAudioInputList.h"
#include "disckit/ICDSession.h"
#include "disckit/IDataDisc.h"
#include "disckit/IDevice.h"
#include "disckit/IDeviceCallback.h"
#include "disckit/KitText.h"
#include "disckit/KitTypes.h"
#include "disckit/Library.h"
#include "disckit/ReadBuffer.h"
#include "disckit/VirtualDiscFiles.h"
#include "disckit/VirtualDiscManifest.h"
#include "disckit/VirtualDriveConfig.h"
#include "support/ScriptedDisc.h"
#include "support/TestEnvironment.h"
#include "support/VirtualRecorder.h"

using namespace disckit;

namespace
{
class VirtualRecorderFiles : public ::testing::Test
{
protected:
    void SetUp() override { Library::SetRealDrivesEnabled(false); }
    void TearDown() override { Library::SetVirtualDriveFolders({}); }

    static std::unique_ptr<DiscReader> readerOf(const juce::File& folder)
    {
        return std::make_unique<DiscReader>(DiscReader::Source { true, folder.getFullPathName().toStdString() });
    }

    // The code ReadSessionInfo leaves, 0 when it reads.
    static int sessionInfoError(const juce::File& folder)
    {
        auto reader = readerOf(folder);
        unsigned char info[16];
        if (reader->ReadSessionInfo(info))
            return 0;
        EXPECT_NE(reader->GetLastError(), 0);
        return reader->GetLastError();
    }

    // The copy's first step: the recorder opened as a device of a fresh
    // device list, its session information read. The device's error, 0 when
    // it reads, -1 without a device.
    static int copyError(const juce::File& folder, std::string* message = nullptr)
    {
        Library::SetVirtualDriveFolders({ folder.getFullPathName().toStdString() });
        vrec::Opened o;
        vrec::open(o, 0, false);
        if (o.device == nullptr)
            return -1;
        unsigned char info[16];
        const int error = o.device->ReadSessionInfo(info) ? 0 : o.device->GetLastError();
        if (message != nullptr && error != 0)
            *message = juce::String(juce::CharPointer_UTF16(
                (const juce::CharPointer_UTF16::CharType*) o.device->GetErrorMessage(error))).toStdString();
        return error;
    }

    // copyError must be `error`, taken in a process of its own (a death
    // test's) under a deadline and a cap on its memory: a read that blocks
    // on a pipe or a terminal, or reads a device without end, fails the test
    // rather than hanging the suite or exhausting the machine.
    // With a text, the error's message must be that text too.
    static void expectCopyErrorInTime(const juce::File& folder, int error, const std::string& text = {})
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_EXIT(exitWithCopyError(folder, error, text), ::testing::ExitedWithCode(0), "")
            << "expected device error 0x" << std::hex << error << " " << text;
    }

    // The process of expectCopyErrorInTime: ends with 0 when copyError is
    // `error` (and its message the text given), with 1 when it is another,
    // with 2 when it takes longer than 15 s.
    [[noreturn]] static void exitWithCopyError(const juce::File& folder, int error, const std::string& text)
    {
        std::thread([] {
            std::this_thread::sleep_for(std::chrono::seconds(15));
            std::fputs("still reading after 15 s\n", stderr);
            TestEnvironment::removeUserFolders();
            std::_Exit(2);
        }).detach();
        const rlimit memory { 1 << 30, 1 << 30 };
        ::setrlimit(RLIMIT_DATA, &memory);
        std::string message;
        const int got = copyError(folder, &message);
        std::fprintf(stderr, "device error 0x%06x: %s\n", (unsigned) got, message.c_str());
        TestEnvironment::removeUserFolders();
        std::_Exit(got == error && (text.empty() || message == text) ? 0 : 1);
    }

    static void makePipe(const juce::File& file) { ASSERT_EQ(::mkfifo(file.getFullPathName().toRawUTF8(), 0600), 0); }

    static void makeLink(const juce::File& link, const std::string& target)
    {
        link.deleteFile();
        ASSERT_EQ(::symlink(target.c_str(), link.getFullPathName().toRawUTF8()), 0) << target;
    }

    // A file of `blocks` audio blocks that takes no room on the disk.
    static void makeSparse(const juce::File& file, juce::int64 blocks)
    {
        ASSERT_TRUE(file.create().wasOk());
        ASSERT_EQ(::truncate(file.getFullPathName().toRawUTF8(), (off_t) (blocks * blockBytes)), 0);
    }

    static std::string deviceText(int code)
    {
        const auto text = ErrorText::forDevice(code);
        return juce::String(juce::CharPointer_UTF16((const juce::CharPointer_UTF16::CharType*) text.c_str()))
            .toStdString();
    }
};

// An audio job writing the WAV with a layout of the given tracks.
IAudioCD* audioJob(IDevice* device, const juce::File& wav, const std::vector<vrec::Track>& tracks,
                   IAudioCDCallback* callback)
{
    auto* cd = Library::CreateAudioCD();
    auto* input = Library::CreateAudioInput();
    const auto path = KitText::fromUtf8(wav.getFullPathName().toStdString());
    input->SetFilePath(path.c_str());
    cd->GetAudioInputs()->Add(input);
    input->Release();
    cd->SetDevice(device);
    cd->SetCallback(callback);
    EXPECT_TRUE(cd->SetWriteMethod(4));
    auto* layout = vrec::makeLayout(tracks, "");
    cd->SetSessionLayout(layout);
    layout->Release();
    return cd;
}

// A cue sheet of the program's own shape, and the usual hand-made variants.
const char* const goodSheet = "CATALOG 4006381333931\nCDTEXTFILE \"disc.cdt\"\nFILE \"disc.bin\" BINARY\n"
                              "  TRACK 01 AUDIO\n    ISRC USABC2400001\n    INDEX 01 00:00:00\n"
                              "  TRACK 02 AUDIO\n    INDEX 00 00:10:00\n    INDEX 01 00:12:00\n    INDEX 02 00:20:00\n";

void quietLog(cdio_log_level_t, const char*) {}

// FILE and tracks 01 to 99, each with its INDEX 01.
std::string ninetyNineTracks()
{
    std::string sheet = "FILE \"disc.bin\" BINARY\n";
    for (int t = 1; t <= 99; ++t)
        sheet += juce::String::formatted("TRACK %02d AUDIO\nINDEX 01 %02d:00:00\n", t, t - 1).toStdString();
    return sheet;
}

// One REM line that libcdio reads as several: it takes a sheet 4095 bytes
// at a time (fgets into 4096), so each of `hidden` starts a piece of its
// own and is read as a line, while a reader that splits only at newlines
// sees a single remark.
std::string remHiding(const std::vector<std::string>& hidden)
{
    const size_t piece = 4095;
    std::string line = "REM ";
    line += std::string(piece - line.size(), 'x');
    for (size_t i = 0; i < hidden.size(); ++i)
        line += i + 1 < hidden.size() ? hidden[i] + std::string(piece - hidden[i].size(), ' ') : hidden[i];
    return line + "\n";
}

// libcdio: tracks 99 and 01; its track table is then indexed with -97.
std::string hidingTrack99()
{
    return "FILE \"disc.bin\" BINARY\n" + remHiding({ "TRACK 99 AUDIO" }) + "TRACK 01 AUDIO\nINDEX 01 00:00:00\n";
}

// libcdio: 99 tracks and `more`, written past the end of its table of 100.
std::string hidingTracksPast99(int more)
{
    std::vector<std::string> hidden;
    for (int i = 0; i < more; ++i)
        hidden.push_back(juce::String::formatted("TRACK %02d AUDIO", 5 + i).toStdString());
    return ninetyNineTracks() + remHiding(hidden);
}
} // namespace

TEST(CueSheetCheckTest, OnlySheetsLibcdioReadsSafelyPass)
{
    const std::string ninetyNine = ninetyNineTracks();
    const std::string fileLine = "FILE \"disc.bin\" BINARY\n", track1 = "TRACK 01 AUDIO\nINDEX 01 00:00:00\n";
    // A TITLE line of `bytes` bytes, its newline counted.
    const auto titleOf = [](size_t bytes) { return "TITLE \"" + std::string(bytes - 9, 't') + "\"\n"; };
    const struct
    {
        const char* name;
        std::string sheet;
        const char* reason;   // a part of the reason; null: the sheet passes
        int tracks;           // when it passes: the tracks it counts
    } cases[] = {
        { "the program's own", goodSheet, nullptr, 2 },
        { "CRLF, REM, texts, flags, gap",
          "REM made by hand\r\nTITLE \"An Album\"\r\nFILE \"disc.bin\" BINARY\r\nTRACK 1 AUDIO\r\nFLAGS DCP PRE\r\n"
          "PERFORMER \"Someone Else\"\r\nPREGAP 00:02:00\r\nINDEX 1 00:00:00\r\n",
          nullptr, 1 },
        { "CD-TEXT words as one word, tab after the keyword, empty text",
          "CDTEXTFILE disc.cdt\nTITLE Album\nPERFORMER\t\"Some One\"\nSONGWRITER \"\"\n" + fileLine + track1
              + "COMPOSER \"A B\"\nARRANGER x\nMESSAGE \"m\"\nGENRE \"g\"\nDISC_ID \"d\"\nUPC_EAN \"u\"\n",
          nullptr, 1 },
        { "99 tracks", ninetyNine, nullptr, 99 },
        { "first track 99", "FILE \"disc.bin\" BINARY\nTRACK 99 AUDIO\n", "TRACK 99 where TRACK 01 was due" },
        { "first track 70", "FILE \"disc.bin\" BINARY\nTRACK 70 AUDIO\nINDEX 01 00:00:00\n", "TRACK 01 was due" },
        { "first track 02", "FILE \"disc.bin\" BINARY\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n", "TRACK 01 was due" },
        { "first track 00", "FILE \"disc.bin\" BINARY\nTRACK 00 AUDIO\nINDEX 01 00:00:00\n", "TRACK 01 was due" },
        { "a gap in the numbers",
          "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 03 AUDIO\nINDEX 01 00:10:00\n",
          "line 4: TRACK 03 where TRACK 02 was due" },
        { "a number twice",
          "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 01 AUDIO\nINDEX 01 00:10:00\n",
          "where TRACK 02 was due" },
        { "track 100", ninetyNine + "TRACK 100 AUDIO\nINDEX 01 99:00:00\n", "TRACK needs a number" },
        { "only FILE :", "FILE :", "FILE needs a name" },
        { "FILE without a type", "FILE \"disc.bin\"\nTRACK 01 AUDIO\n", "FILE needs a name" },
        { "FILE with an empty name", "FILE \"\" BINARY\nTRACK 01 AUDIO\n", "FILE needs a name" },
        { "FILE quote not closed", "FILE \"disc.bin BINARY\nTRACK 01 AUDIO\n", "quote that is not closed" },
        { "two FILE lines", "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nFILE \"b.bin\" BINARY\n",
          "second FILE" },
        { "TRACK before FILE", "TRACK 01 AUDIO\nFILE \"disc.bin\" BINARY\n", "TRACK before the FILE line" },
        { "INDEX before any TRACK", "FILE \"disc.bin\" BINARY\nINDEX 01 00:00:00\nTRACK 01 AUDIO\n",
          "INDEX before the first TRACK" },
        { "ISRC before any TRACK", "FILE \"disc.bin\" BINARY\nISRC USABC2400001\nTRACK 01 AUDIO\n",
          "ISRC before the first TRACK" },
        { "seconds out of range", "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:60:00\n", "mm:ss:ff" },
        { "frames out of range", "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:75\n", "mm:ss:ff" },
        { "an unknown track type", "FILE \"disc.bin\" BINARY\nTRACK 01 VIDEO\n", "unknown track type" },
        { "an unknown keyword", "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nSPEED 4\n", "unknown keyword" },
        { "no track", "FILE \"disc.bin\" BINARY\n", "no TRACK line" },
        { "empty", "", "no FILE line" },
        { "a zero byte", std::string("FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\n\0INDEX 01 00:00:00\n", 57),
          "line 3: a zero byte" },
        { "too large", std::string(goodSheet) + std::string(70000, ' '), "larger than" },

        // libcdio reads the sheet 4095 bytes at a time, so a longer line
        // reaches it as several; a REM line hides what follows from a reader
        // that skips it whole.
        { "a line of 4094 bytes", titleOf(4094) + fileLine + track1, nullptr, 1 },
        { "a line of 4095 bytes", fileLine + titleOf(4095) + track1, "line 2: longer than 4094 bytes" },
        { "a last line of 4095 bytes without a newline", fileLine + track1 + "REM " + std::string(4091, 'x'),
          "line 4: longer than 4094 bytes" },
        { "a REM line hiding TRACK 99", hidingTrack99(), "line 2: longer than 4094 bytes" },
        { "99 tracks and a REM line hiding two more", hidingTracksPast99(2), "line 200: longer than 4094 bytes" },
        { "99 tracks and a REM line hiding three more", hidingTracksPast99(3), "line 200: longer than 4094 bytes" },

        // Other places where libcdio reads a line otherwise than a reader
        // of quoted words: it splits words at CR too, keeps quotes in every
        // word but a name or a CD-TEXT text, and takes those from one
        // character after the keyword up to the next quote or tab.
        { "a CR inside a line", "FILE \"disc.bin\" BINARY\rTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
          "line 1: a carriage return inside the line" },
        { "a byte order mark", "\xEF\xBB\xBF" + fileLine + track1, "line 1: a byte order mark" },
        { "FILE name without quotes (libcdio: \"disc.bin BINARY\")", "FILE disc.bin BINARY\n" + track1,
          "line 1: libcdio reads the FILE name otherwise" },
        { "two blanks before the FILE name (libcdio: \" \")", "FILE  \"disc.bin\" BINARY\n" + track1,
          "line 1: libcdio reads the FILE name otherwise" },
        { "a tab in the FILE name", "FILE \"disc\t.bin\" BINARY\n" + track1,
          "line 1: libcdio reads the FILE name otherwise" },
        { "two blanks before the CDTEXTFILE name", "CDTEXTFILE  \"disc.cdt\"\n" + fileLine + track1,
          "line 1: libcdio reads the CDTEXTFILE name otherwise" },
        { "two blanks before a title", fileLine + track1 + "TITLE  \"Song\"\n",
          "line 4: libcdio reads the TITLE text otherwise" },
        { "a quoted track number", fileLine + "TRACK \"01\" AUDIO\nINDEX 01 00:00:00\n",
          "line 2: a quote, which libcdio reads as a part of the word" },
        { "a quoted ISRC", fileLine + track1 + "ISRC \"USABC2400001\"\n", "line 4: a quote" },
        { "a quoted index", fileLine + "TRACK 01 AUDIO\nINDEX 01 \"00:00:00\"\n", "line 3: a quote" },

        // What libcdio 2.1.0 refuses, or leaks when it reads it.
        { "POSTGAP", fileLine + track1 + "POSTGAP 00:01:00\n", "line 4: POSTGAP" },
        { "track type CDG", fileLine + "TRACK 01 CDG\nINDEX 01 00:00:00\n", "line 2: an unknown track type" },
        { "track type CDI/2352", fileLine + "TRACK 01 CDI/2352\nINDEX 01 00:00:00\n", "unknown track type" },
        { "TOC_INFO1", "TOC_INFO1 \"x\"\n" + fileLine + track1, "line 1: an unknown keyword" },
        { "SIZE_INFO", "SIZE_INFO \"x\"\n" + fileLine + track1, "line 1: an unknown keyword" },
        { "a CATALOG of 12 digits", "CATALOG 400638133393\n" + fileLine + track1, "line 1: CATALOG needs" },
        { "a CATALOG with a letter", "CATALOG 400638133393X\n" + fileLine + track1, "line 1: CATALOG needs" },
        { "CATALOG after the first TRACK", fileLine + track1 + "CATALOG 4006381333931\n",
          "line 4: CATALOG after the first TRACK" },
        { "two CATALOG lines", "CATALOG 4006381333931\nCATALOG 4006381333931\n" + fileLine + track1,
          "line 2: a second CATALOG line" },
        { "two ISRC lines in a track", fileLine + track1 + "ISRC USABC2400001\nISRC USABC2400002\n",
          "line 5: a second ISRC for TRACK 1" },
        { "an ISRC in each of two tracks",
          fileLine + track1 + "ISRC USABC2400001\nTRACK 02 AUDIO\nISRC USABC2400002\nINDEX 01 00:10:00\n",
          nullptr, 2 },
    };
    // A sheet that passes is one libcdio reads as the check does: its parser
    // takes it, and its disc starts at track 1 with the tracks counted.
    const auto folder = TestEnvironment::freshFolder("cue-check");
    const std::vector<char> bin(600 * 2352, 0), packs(36, '\x80');
    folder.getChildFile("disc.bin").replaceWithData(bin.data(), bin.size());
    folder.getChildFile("disc.cdt").replaceWithData(packs.data(), packs.size());
    const auto cue = folder.getChildFile("disc.cue");
    const std::string cuePath = cue.getFullPathName().toStdString();
    cdio_log_set_handler(quietLog);   // as the program's own readers do
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        int tracks = -1;
        const auto reason = CueSheetCheck::check(c.sheet, &tracks);
        if (c.reason != nullptr)
        {
            EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
            continue;
        }
        EXPECT_EQ(reason, "");
        EXPECT_EQ(tracks, c.tracks);
        if (! reason.empty())
            continue;
        ASSERT_TRUE(cue.replaceWithData(c.sheet.data(), c.sheet.size()));
        char* binName = cdio_is_cuefile(cuePath.c_str());
        EXPECT_NE(binName, nullptr);
        std::free(binName);
        CdIo_t* cdio = cdio_open_cue(cuePath.c_str());
        ASSERT_NE(cdio, nullptr);
        EXPECT_EQ(cdio_get_first_track_num(cdio), 1);
        EXPECT_EQ(cdio_get_num_tracks(cdio), tracks);
        cdio_destroy(cdio);
    }
}

TEST_F(VirtualRecorderFiles, CueSheetsTheCheckRefusesNeverReachLibcdio)
{
    const auto folder = TestEnvironment::freshFolder("vrec-cue");
    ScriptedDisc disc;
    disc.tracks = { { 0, 300 }, { 75, 300 } };
    ASSERT_TRUE(disc.write(folder));
    EXPECT_EQ(sessionInfoError(folder), 0);
    const struct
    {
        const char* name;
        std::string sheet;
    } cases[] = {
        { "first track 99", "FILE \"disc.bin\" BINARY\nTRACK 99 AUDIO\n" },
        { "first track 70", "FILE \"disc.bin\" BINARY\nTRACK 70 AUDIO\nINDEX 01 00:00:00\n" },
        { "only FILE :", "FILE :" },
        { "no FILE line", "TRACK 01 AUDIO\nINDEX 01 00:00:00\n" },
        // A long REM line hides tracks from a reader that skips it whole;
        // libcdio reads them. Given to it, these corrupt its heap: the first
        // track 99, or tracks past its table of 100 (the process aborts in
        // malloc, or with three more dies of SIGSEGV).
        { "a REM line hiding TRACK 99", hidingTrack99() },
        { "99 tracks and a REM line hiding two more", hidingTracksPast99(2) },
        { "99 tracks and a REM line hiding three more", hidingTracksPast99(3) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto cue = folder.getChildFile("disc.cue");
        ASSERT_TRUE(cue.replaceWithData(c.sheet.data(), c.sheet.size()));
        // Not a step further while the check passes it: libcdio would fault.
        ASSERT_NE(CueSheetCheck::checkFile(cue), "");
        EXPECT_EQ(sessionInfoError(folder), SenseBadCueSheet);
    }
    EXPECT_EQ(deviceText(SenseBadCueSheet), "The disc's cue sheet is not valid.");
}

// The copy reads the disc's length from its table of contents (the cue sheet
// over disc.bin); the manifest stands for the sub-channel. Where they part,
// the disc is refused rather than copied short.
TEST_F(VirtualRecorderFiles, DiscWhoseLengthsDisagreeIsRefusedNotCopiedShort)
{
    const auto folder = TestEnvironment::freshFolder("vrec-lengths");
    ScriptedDisc disc;
    disc.tracks = { { 0, 300 }, { 75, 300, { 100 } }, { 0, 580 } };
    const struct
    {
        const char* name;
        std::function<void()> change;
        int error;
    } cases[] = {
        { "as written", [] {}, 0 },
        { "data 580 blocks short",
          [&] { const auto bin = folder.getChildFile("disc.bin");
                juce::FileOutputStream out(bin);
                out.setPosition((juce::int64) (disc.leadout() - 580) * 2352);
                out.truncate(); },
          SenseBadToc },
        { "data with half a block more",
          [&] { juce::FileOutputStream out(folder.getChildFile("disc.bin"));   // appends
                std::vector<char> half(1176, 0);
                out.write(half.data(), half.size()); },
          SenseBadToc },
        { "manifest lead-out longer",
          [&] { const auto f = folder.getChildFile("manifest.json");
                f.replaceWithText(f.loadFileAsString().replace("\"leadout\": " + juce::String(disc.leadout()),
                                                               "\"leadout\": " + juce::String(disc.leadout() + 580))); },
          SenseBadToc },
        { "manifest's last track ends early",
          [&] { const auto f = folder.getChildFile("manifest.json");
                f.replaceWithText(f.loadFileAsString().replace("\"end\": " + juce::String(disc.leadout() - 1),
                                                               "\"end\": " + juce::String(disc.leadout() - 101))); },
          SenseBadToc },
        { "a track the manifest does not know",
          [&] { const auto f = folder.getChildFile("disc.cue");
                f.replaceWithText(f.loadFileAsString() + "  TRACK 04 AUDIO\n    INDEX 01 00:20:00\n"); },
          SenseBadToc },
        { "a manifest that makes no disc",
          [&] { folder.getChildFile("manifest.json").replaceWithText("{\"sessions\": []}"); },
          SenseBadManifest },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        folder.deleteRecursively();
        ASSERT_TRUE(disc.write(folder));
        ASSERT_NE(folder.getChildFile("manifest.json").loadFileAsString().indexOf("\"leadout\": "), -1);
        c.change();
        EXPECT_EQ(sessionInfoError(folder), c.error) << std::hex << sessionInfoError(folder);
        if (c.error != 0)
        {
            // Nor does its layout read.
            auto reader = readerOf(folder);
            EXPECT_EQ(reader->ReadCDSessionLayout(1, true, false, 600, nullptr), nullptr);
        }
    }
    EXPECT_EQ(deviceText(SenseBadToc),
              "The disc's table of contents does not match its data (a damaged or incompletely written disc); it cannot be copied.");
}

// The disc's own files (its cue sheet, its manifest and the drive's
// drive.json) are read only as regular files of the folder. A pipe blocks
// the reader for good, /dev/ptmx too, and /dev/zero feeds it until memory
// runs out; the file system gives 0 as the size of each, so no cap on the
// size holds them. Each is refused, and so is a link leading out of the
// folder; a link inside it is a file like any other.
TEST_F(VirtualRecorderFiles, DiscFilesThatAreNoRegularFilesOfTheFolderAreRefusedWithoutBlocking)
{
    const struct
    {
        const char* name;
        int error;
    } files[] = {
        { "disc.cue", SenseBadCueSheet },
        { "drive.json", SenseBadDriveFile },
        { "manifest.json", SenseBadManifest },
    };
    const struct
    {
        const char* name;
        std::function<void(const juce::File& file)> make;
        bool refused;
    } kinds[] = {
        { "a pipe", [](const juce::File& f) { f.deleteFile(); makePipe(f); }, true },
        { "a link to /dev/zero", [](const juce::File& f) { makeLink(f, "/dev/zero"); }, true },
        { "a link to /dev/ptmx", [](const juce::File& f) { makeLink(f, "/dev/ptmx"); }, true },
        { "a link out of the folder to a copy of the file",
          [](const juce::File& f) {
              const auto outside = f.getParentDirectory().getSiblingFile("outside-" + f.getFileName());
              ASSERT_TRUE(f.moveFileTo(outside));
              makeLink(f, outside.getFullPathName().toStdString());
          },
          true },
        { "a link inside the folder",
          [](const juce::File& f) {
              ASSERT_TRUE(f.moveFileTo(f.getSiblingFile("real-" + f.getFileName())));
              makeLink(f, "real-" + f.getFileName().toStdString());
          },
          false },
    };
    ScriptedDisc disc;
    disc.tracks = { { 0, 100 } };
    for (const auto& file : files)
        for (const auto& kind : kinds)
        {
            SCOPED_TRACE(std::string(file.name) + " as " + kind.name);
            const auto folder = TestEnvironment::freshFolder("vrec-not-regular");
            ASSERT_TRUE(disc.write(folder));
            kind.make(folder.getChildFile(file.name));
            expectCopyErrorInTime(folder, kind.refused ? file.error : 0);
        }
}

// libcdio opens the files the cue sheet names itself: a CD-TEXT file that
// is a pipe or a terminal blocks its parser for good, one it cannot open
// leaks the FILE line's name. Each name must lead to a regular file inside
// the sheet's folder, and FILE's to no more than a CD holds.
TEST_F(VirtualRecorderFiles, NamesInTheCueSheetLeadOnlyToRegularFilesOfTheFolder)
{
    const std::string head = "CDTEXTFILE \"disc.cdt\"\nFILE \"disc.bin\" BINARY\n";
    const auto none = [](const juce::File&) {};
    const struct
    {
        const char* name;
        std::string head;   // in place of the sheet's first two lines
        std::function<void(const juce::File& folder)> make;
        const char* reason; // the check's reason; empty: the disc reads
    } cases[] = {
        { "a terminal", "CDTEXTFILE \"/dev/ptmx\"\nFILE \"disc.bin\" BINARY\n", none,
          "line 1: CDTEXTFILE \"/dev/ptmx\": outside the disc's folder" },
        { "standard input", "CDTEXTFILE \"/dev/stdin\"\nFILE \"disc.bin\" BINARY\n", none,
          "line 1: CDTEXTFILE \"/dev/stdin\": outside the disc's folder" },
        { "a pipe in the folder", "CDTEXTFILE \"pipe.cdt\"\nFILE \"disc.bin\" BINARY\n",
          [](const juce::File& folder) { makePipe(folder.getChildFile("pipe.cdt")); },
          "line 1: CDTEXTFILE \"pipe.cdt\": not a regular file (a pipe or a device)" },
        { "a link to /dev/zero", "CDTEXTFILE \"zero.cdt\"\nFILE \"disc.bin\" BINARY\n",
          [](const juce::File& folder) { makeLink(folder.getChildFile("zero.cdt"), "/dev/zero"); },
          "line 1: CDTEXTFILE \"zero.cdt\": outside the disc's folder" },
        { "a file above the folder", "CDTEXTFILE \"../disc.cdt\"\nFILE \"disc.bin\" BINARY\n",
          [](const juce::File& folder) { ASSERT_TRUE(folder.getChildFile("disc.cdt").copyFileTo(folder.getSiblingFile("disc.cdt"))); },
          "line 1: CDTEXTFILE \"../disc.cdt\": outside the disc's folder" },
        { "a missing file after FILE", "FILE \"disc.bin\" BINARY\nCDTEXTFILE \"missing.cdt\"\n", none,
          "line 2: CDTEXTFILE \"missing.cdt\": missing" },
        { "a pipe as the data", "CDTEXTFILE \"disc.cdt\"\nFILE \"pipe.bin\" BINARY\n",
          [](const juce::File& folder) { makePipe(folder.getChildFile("pipe.bin")); },
          "line 2: FILE \"pipe.bin\": not a regular file (a pipe or a device)" },
        { "data longer than any CD", "CDTEXTFILE \"disc.cdt\"\nFILE \"long.bin\" BINARY\n",
          [](const juce::File& folder) { makeSparse(folder.getChildFile("long.bin"), VirtualDiscManifest::maxBlocks + 1); },
          "line 2: FILE \"long.bin\": more than 450000 blocks, longer than any CD" },
        { "through a folder and back", "CDTEXTFILE \"sub/../disc.cdt\"\nFILE \"disc.bin\" BINARY\n",
          [](const juce::File& folder) { ASSERT_TRUE(folder.getChildFile("sub").createDirectory()); }, "" },
        { "a link inside the folder", "CDTEXTFILE \"text.cdt\"\nFILE \"disc.bin\" BINARY\n",
          [](const juce::File& folder) { makeLink(folder.getChildFile("text.cdt"), "disc.cdt"); }, "" },
        // libcdio refuses a CD-TEXT file under 5 bytes, leaking its stream,
        // whatever its name.
        { "a CD-TEXT file of 4 bytes", "CDTEXTFILE \"tiny.cdt\"\nFILE \"disc.bin\" BINARY\n",
          [](const juce::File& folder) { ASSERT_TRUE(folder.getChildFile("tiny.cdt").replaceWithData("\x80\x00\x00\x00", 4)); },
          "line 1: CDTEXTFILE \"tiny.cdt\": 4 bytes, shorter than any CD-TEXT file" },
        { "an empty disc.cdt", head,
          [](const juce::File& folder) {
              ASSERT_TRUE(folder.getChildFile("disc.cdt").deleteFile());
              ASSERT_TRUE(folder.getChildFile("disc.cdt").create().wasOk());
          },
          "line 1: CDTEXTFILE \"disc.cdt\": 0 bytes, shorter than any CD-TEXT file" },
        // A name outside ASCII reaches the message as written.
        { "a name outside ASCII", "CDTEXTFILE \"Caf\xC3\xA9.cdt\"\nFILE \"disc.bin\" BINARY\n", none,
          "line 1: CDTEXTFILE \"Caf\xC3\xA9.cdt\": missing" },
    };
    ScriptedDisc disc;
    disc.tracks = { { 0, 100 } };
    disc.albumTitle = "Album";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto folder = TestEnvironment::freshFolder("vrec-cue-names");
        ASSERT_TRUE(disc.write(folder));
        const auto cue = folder.getChildFile("disc.cue");
        const auto sheet = cue.loadFileAsString().toStdString();
        ASSERT_EQ(sheet.rfind(head, 0), 0u) << sheet;
        ASSERT_TRUE(cue.replaceWithText(c.head + sheet.substr(head.size())));
        c.make(folder);
        EXPECT_EQ(CueSheetCheck::checkFile(cue), c.reason);
        // The copy's error names the line.
        expectCopyErrorInTime(folder, *c.reason != 0 ? SenseBadCueSheet : 0,
                              *c.reason != 0 ? "The disc's cue sheet is not valid.\ndisc.cue, " + std::string(c.reason) : "");
    }
}

// libcdio takes the lead-out from the size of disc.bin in an int: a bin of
// 2^31 - 1 blocks opened with that lead-out, and one a block longer
// overflows. The recorder holds no disc longer than a CD can be.
TEST_F(VirtualRecorderFiles, DataLongerThanAnyCDIsRefusedBeforeLibcdioOpensIt)
{
    const struct
    {
        juce::int64 blocks;
        int error;
    } cases[] = {
        { VirtualDiscManifest::maxBlocks, 0 },
        { VirtualDiscManifest::maxBlocks + 1, SenseDiscTooLong },
        { 2147483647, SenseDiscTooLong },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.blocks);
        const auto folder = TestEnvironment::freshFolder("vrec-long");
        ASSERT_TRUE(folder.getChildFile("disc.cue").replaceWithText("FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"));
        makeSparse(folder.getChildFile("disc.bin"), c.blocks);
        auto reader = readerOf(folder);
        unsigned char info[16];
        EXPECT_EQ(reader->ReadSessionInfo(info), c.error == 0);
        EXPECT_EQ(reader->GetLastError(), c.error);
        if (c.error != 0)
            continue;
        auto* layout = reader->ReadCDSessionLayout(1, false, false, 0, nullptr);
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(layout->GetLeadOut(), c.blocks);
        layout->Release();
    }
    EXPECT_EQ(deviceText(SenseDiscTooLong),
              "The disc's data (disc.bin) is longer than any CD (100 minutes); it cannot be copied.");
}

// Every number of drive.json is checked as parsed, before it is converted:
// a value out of range, a fraction or a word refuses the file, with its
// name, for writing, erasing and reading alike; the file is left as it is.
TEST_F(VirtualRecorderFiles, NumbersOutOfRangeInDriveJsonRefuseTheDriveNamingTheFile)
{
    const struct
    {
        const char* json;
        const char* named;   // the key the reason names; null: accepted
    } cases[] = {
        { R"({"bufferBytes": 1e300})", "bufferBytes" },
        { R"({"maxReadKB": 2097e152})", "maxReadKB" },
        { R"({"maxWriteKB": -1})", "maxWriteKB" },
        { R"({"readKBps": 4294967296})", "readKBps" },
        { R"({"writeKBps": 1.5})", "writeKBps" },
        { R"({"medium": {"blocks": 1e10}})", "medium.blocks" },
        { R"({"medium": {"blocks": "many"}})", "medium.blocks" },
        { R"({"faults": {"failReadAtBlock": 2097e152}})", "faults.failReadAtBlock" },
        { R"({"faults": {"failAtBlock": -2}})", "faults.failAtBlock" },
        { R"({"faults": {"sense": "0x1000000"}})", "faults.sense" },
        { R"({"faults": {"readSense": 1e300}})", "faults.readSense" },
        { R"({"faults": {"errno": 99999}})", "faults.errno" },
        { R"({"faults": {"readErrno": true}})", "faults.readErrno" },
        { "{\"bufferBytes\": 1", "not a JSON object" },
        { R"({"bufferBytes": 1048576, "faults": {"sense": "0x052400", "readSense": 199680, "failAtBlock": -1}})", nullptr },
        { R"({"medium": {"blocks": "359849"}, "readKBps": 0})", nullptr },
    };
    const auto src = TestEnvironment::freshFolder("vrec-config-src");
    const auto wav = vrec::makeWav(src.getChildFile("_tempaudio.wav"), 1000);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.json);
        const auto drive = TestEnvironment::freshFolder("vrec-config");
        ASSERT_TRUE(drive.getChildFile("drive.json").replaceWithText(c.json));
        const auto config = VirtualDriveConfig::load(drive);
        if (c.named == nullptr)
        {
            EXPECT_EQ(config.problem, "");
            continue;
        }
        EXPECT_EQ(config.problem.rfind("drive.json: ", 0), 0u) << config.problem;
        EXPECT_NE(config.problem.find(c.named), std::string::npos) << config.problem;

        // A burn is refused with the reason.
        Library::SetVirtualDriveFolders({ drive.getFullPathName().toStdString() });
        vrec::Opened o;
        vrec::open(o, 0, true);
        ASSERT_NE(o.device, nullptr);
        auto* cd = audioJob(o.device, wav, { { 0, 0, 999, {}, "" } }, nullptr);
        EXPECT_FALSE(cd->WriteDisc());
        const auto message = vrec::utf8(cd->GetErrorMessage(cd->GetLastError()));
        EXPECT_NE(message.find("drive.json"), std::string::npos) << message;
        cd->Release();
        EXPECT_FALSE(drive.getChildFile("disc.bin").exists());

        // The tray does not move, so the file is not rewritten.
        EXPECT_FALSE(o.device->Eject(true, true));
        EXPECT_EQ(drive.getChildFile("drive.json").loadFileAsString(), juce::String(c.json));

        // Reading refuses it too, whatever lies in the folder.
        ScriptedDisc disc;
        disc.tracks = { { 0, 100 } };
        ASSERT_TRUE(disc.write(drive));
        ASSERT_TRUE(drive.getChildFile("drive.json").replaceWithText(c.json));
        EXPECT_EQ(sessionInfoError(drive), SenseBadDriveFile);
    }
    EXPECT_NE(deviceText(SenseBadDriveFile).find("drive.json"), std::string::npos);
}

TEST_F(VirtualRecorderFiles, NextSessionOnlyAfterALeadOutADiscCanHave)
{
    const struct
    {
        const char* manifest;
        int next;
    } cases[] = {
        { R"({"sessions": [{"leadout": 4060}]})", 4060 + 11400 },
        { R"({"sessions": [{"leadout": 4060}, {"leadout": 20000}]})", 20000 + 11400 },
        { R"({"sessions": [{"leadout": 2147483000}]})", -1 },
        { R"({"sessions": [{"leadout": 2147483647}]})", -1 },
        { R"({"sessions": [{"leadout": 1e300}]})", -1 },
        { R"({"sessions": [{"leadout": -11400}]})", -1 },
        { R"({"sessions": [{"leadout": 400.5}]})", -1 },
        { R"({"sessions": [{"leadout": "4060"}]})", -1 },
        { R"({"sessions": []})", -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.manifest);
        EXPECT_EQ(VirtualDiscFiles::nextSessionStart(juce::JSON::parse(c.manifest)), c.next);
    }

    // An open disc whose manifest gives no next address takes no session.
    const auto drive = vrec::makeDrive("vrec-open", R"({"medium":{"state":"open"}})");
    drive.getChildFile("manifest.json").replaceWithText(R"({"sessions": [{"number": 1, "leadout": 2147483000}]})");
    Library::SetVirtualDriveFolders({ drive.getFullPathName().toStdString() });
    vrec::Opened o;
    vrec::open(o, 0, true);
    ASSERT_NE(o.device, nullptr);
    EXPECT_EQ(o.device->GetNewSessionStartAddress(), -1);
    EXPECT_EQ(o.device->GetMediaFreeSpace(), 0u);
    EXPECT_EQ(o.device->GetMediaIsBlank(), 0);
}

// A drive that loses blocks and reports success leaves no disc behind: not
// the audio session, not a data session.
TEST_F(VirtualRecorderFiles, ShortWritesLeaveADamagedMediumAndNothingToCopy)
{
    const auto src = TestEnvironment::freshFolder("vrec-short-src");
    const auto wav = vrec::makeWav(src.getChildFile("_tempaudio.wav"), 5805);
    const auto image = src.getChildFile("image.iso");
    {
        std::vector<char> blocks(2048 * 300, 7);
        ASSERT_TRUE(image.replaceWithData(blocks.data(), blocks.size()));
    }
    for (const bool audio : { true, false })
    {
        SCOPED_TRACE(audio ? "audio session" : "data session");
        const auto drive = vrec::makeDrive("vrec-short", R"({"faults":{"shortWrite":true}})");
        Library::SetVirtualDriveFolders({ drive.getFullPathName().toStdString() });
        vrec::Opened o;
        vrec::open(o, 0, true);
        ASSERT_NE(o.device, nullptr);
        vrec::Recorder rec;
        if (audio)
        {
            auto* cd = audioJob(o.device, wav, { { 0, 0, 2999, {}, "" }, { 3000, 3000, 5804, {}, "" } }, &rec);
            EXPECT_FALSE(cd->WriteDisc());
            EXPECT_EQ(cd->GetLastError(), ErrorIncompleteWrite);
            EXPECT_NE(vrec::utf8(cd->GetErrorMessage(ErrorIncompleteWrite)).find("(5225 of 5805 blocks written)"),
                      std::string::npos);
            cd->Release();
        }
        else
        {
            auto* d = Library::CreateDataDisc();
            d->SetDevice(o.device);
            d->SetCallback14(&rec);
            d->SetCloseDisc(true);
            d->SetSessionStartAddress(0);
            ASSERT_TRUE(d->SetWriteMethod(2));
            const auto path = KitText::fromUtf8(image.getFullPathName().toStdString());
            EXPECT_FALSE(d->WriteImageToDisc(path.c_str(), false));
            EXPECT_EQ(d->GetLastError(), ErrorIncompleteWrite);
            d->Release();
        }
        const auto json = juce::JSON::parse(drive.getChildFile("drive.json"));
        EXPECT_EQ(json["medium"]["state"].toString(), juce::String("damaged"));
        for (const char* name : { "disc.cue", "disc.bin", "disc.cdt", "disc.toc", "manifest.json", "session1.iso" })
            EXPECT_FALSE(drive.getChildFile(name).exists()) << name;
        EXPECT_EQ(o.device->GetMediaIsBlank(), 0);
        // The copy refuses it with the text of a disc that cannot be read whole.
        EXPECT_EQ(sessionInfoError(drive), SenseBadToc);
    }
}

// libcdio reads a disc's audio from the sheet's own name with ".bin"
// (disc.bin), whatever its FILE line names: a pipe there blocked the copy
// for good behind FILE "other.bin". That file is held to the rules of the
// folder's other files before libcdio is called, and the message names it.
TEST_F(VirtualRecorderFiles, TheDataLibcdioReadsIsARegularFileOfTheFolderWhateverFILENames)
{
    const auto outsideOf = [](const juce::File& folder, const char* name) {
        return folder.getSiblingFile(juce::String("outside-") + name);
    };
    const struct
    {
        const char* name;
        std::function<void(const juce::File& folder)> make;   // disc.bin in its place
        const char* reason;                                   // empty: the disc reads
    } cases[] = {
        { "a pipe", [](const juce::File& folder) { folder.getChildFile("disc.bin").deleteFile(); makePipe(folder.getChildFile("disc.bin")); },
          "not a regular file (a pipe or a device)" },
        { "a link to a pipe of the folder",
          [](const juce::File& folder) { makePipe(folder.getChildFile("pipe")); makeLink(folder.getChildFile("disc.bin"), "pipe"); },
          "not a regular file (a pipe or a device)" },
        { "a link to a pipe outside the folder",
          [&](const juce::File& folder) {
              const auto pipe = outsideOf(folder, "pipe");
              pipe.deleteFile();
              makePipe(pipe);
              makeLink(folder.getChildFile("disc.bin"), pipe.getFullPathName().toStdString());
          },
          "outside the disc's folder" },
        { "a link out of the folder to a copy of the data",
          [&](const juce::File& folder) {
              const auto copy = outsideOf(folder, "disc.bin");
              ASSERT_TRUE(folder.getChildFile("other.bin").copyFileTo(copy));
              makeLink(folder.getChildFile("disc.bin"), copy.getFullPathName().toStdString());
          },
          "outside the disc's folder" },
        { "a link to /dev/zero", [](const juce::File& folder) { makeLink(folder.getChildFile("disc.bin"), "/dev/zero"); },
          "outside the disc's folder" },
        { "missing", [](const juce::File& folder) { ASSERT_TRUE(folder.getChildFile("disc.bin").deleteFile()); }, "missing" },
        { "a link to the file FILE names", [](const juce::File& folder) { makeLink(folder.getChildFile("disc.bin"), "other.bin"); },
          "" },
    };
    ScriptedDisc disc;
    disc.tracks = { { 0, 100 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto folder = TestEnvironment::freshFolder("vrec-data-name");
        ASSERT_TRUE(disc.write(folder));
        const auto cue = folder.getChildFile("disc.cue");
        const auto sheet = cue.loadFileAsString();
        ASSERT_TRUE(sheet.contains("FILE \"disc.bin\" BINARY"));
        ASSERT_TRUE(cue.replaceWithText(sheet.replace("FILE \"disc.bin\" BINARY", "FILE \"other.bin\" BINARY")));
        ASSERT_TRUE(folder.getChildFile("disc.bin").copyFileTo(folder.getChildFile("other.bin")));
        c.make(folder);
        const std::string reason = c.reason;
        EXPECT_EQ(CueSheetCheck::checkFile(cue),
                  reason.empty() ? "" : "\"disc.bin\", the data libcdio reads for the sheet: " + reason);
        expectCopyErrorInTime(folder, reason.empty() ? 0 : SenseBadDiscData,
                              reason.empty() ? ""
                                             : "The disc's data is not a regular file of the recorder's folder; it "
                                               "cannot be copied.\ndisc.bin: " + reason);
    }

    // The name is libcdio's own: it opens the sheet's name with "cue" (or
    // "CUE") changed into "bin" and takes no other name for a cue sheet.
    const auto folder = TestEnvironment::freshFolder("vrec-data-names");
    cdio_log_set_handler(quietLog);
    for (const char* name : { "disc.cue", "DISC.CUE", "Disc.Cue", "a.b.cue", "disc.cuesheet", "x.CUe" })
    {
        SCOPED_TRACE(name);
        const auto sheet = folder.getChildFile(name);
        ASSERT_TRUE(sheet.replaceWithText("FILE \"other.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"));
        char* theirs = cdio_is_cuefile(sheet.getFullPathName().toRawUTF8());
        const std::string expected = theirs != nullptr ? juce::File(theirs).getFileName().toStdString() : "";
        std::free(theirs);
        EXPECT_EQ(CueSheetCheck::dataFileName(name), expected);
    }
}

// Error details are UTF-8: a name outside ASCII shows as written ("Café",
// not "CafÃ©"), and bytes that are no UTF-8 show as U+FFFD, one per byte.
TEST(KitTextTest, DetailsAreDecodedAsUtf8)
{
    const struct
    {
        std::string bytes;
        std::u16string text;
    } cases[] = {
        { "Caf\xC3\xA9.bin", u"Caf\u00E9.bin" },
        { "\xE6\x9B\xB2.cdt", u"\u66F2.cdt" },
        { "\xF0\x9F\x8E\xB5", u"\U0001F3B5" },
        { "a\xFFz", u"a\uFFFDz" },
        { "Caf\xE9.bin", u"Caf\uFFFD.bin" },           // ISO 8859-1
        { "\xC0\xAF", u"\uFFFD\uFFFD" },               // an overlong "/"
        { "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD" },     // a surrogate
        { "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD" },  // past U+10FFFF
        { "x\xE2\x82", u"x\uFFFD\uFFFD" },             // cut at the end
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        EXPECT_TRUE(KitText::fromUtf8(c.bytes) == c.text);
    }
    EXPECT_TRUE(ErrorText::forDevice(SenseBadCueSheet, "disc.cue, line 1: CDTEXTFILE \"Caf\xC3\xA9.cdt\": missing")
                == u"The disc's cue sheet is not valid.\ndisc.cue, line 1: CDTEXTFILE \"Caf\u00E9.cdt\": missing");
}

namespace
{
// What stands in the place of a file a burn writes.
struct Obstacle
{
    const char* name;
    // Makes `file` (in `folder`); `outside` is a file outside the folder
    // that a write through a link would change.
    std::function<void(const juce::File& file, const juce::File& outside)> make;
    const char* reason;   // the refusal's reason; empty: the burn writes the file
};

// `body` in a process of its own (a death test's) under a deadline of 15 s
// and a cap on its memory: it returns what went wrong (empty: nothing), and
// a write that blocks on a pipe fails the test instead of hanging it.
[[noreturn]] void runInTime(const std::function<std::string()>& body)
{
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(15));
        std::fputs("still writing after 15 s\n", stderr);
        TestEnvironment::removeUserFolders();
        std::_Exit(2);
    }).detach();
    const rlimit memory { 1 << 30, 1 << 30 };
    ::setrlimit(RLIMIT_DATA, &memory);
    const auto problems = body();
    std::fputs(problems.c_str(), stderr);
    TestEnvironment::removeUserFolders();
    std::_Exit(problems.empty() ? 0 : 1);
}

std::string stateOf(const juce::File& drive)
{
    return juce::JSON::parse(drive.getChildFile("drive.json"))["medium"]["state"].toString().toStdString();
}
} // namespace

// A burn writes disc.bin and session<N>.iso itself; only as regular files
// of the folder. A link there (out of the folder or inside it, symbolic or
// hard) overwrote the file it leads to and reported success, a pipe blocked
// the burn before Stop could be asked. Each is refused before a byte is
// written, with the file and the reason; the file a link leads to stays as
// it was, and so does the medium.
TEST_F(VirtualRecorderFiles, BurnsWriteOnlyRegularFilesOfTheFolder)
{
    const auto makeOutside = [](const juce::File&, const juce::File& outside) {
        ASSERT_TRUE(outside.replaceWithText("a file outside the recorder\n"));
    };
    const Obstacle obstacles[] = {
        { "a link out of the folder",
          [&](const juce::File& file, const juce::File& outside) {
              makeOutside(file, outside);
              makeLink(file, outside.getFullPathName().toStdString());
          },
          "a link" },
        { "a link to a file of the folder",
          [](const juce::File& file, const juce::File&) {
              ASSERT_TRUE(file.getSiblingFile("mine").replaceWithText("a file of the recorder\n"));
              makeLink(file, "mine");
          },
          "a link" },
        { "a dangling link out of the folder",
          [](const juce::File& file, const juce::File& outside) {
              outside.deleteFile();
              makeLink(file, outside.getFullPathName().toStdString());
          },
          "a link" },
        { "a hard link to a file outside",
          [&](const juce::File& file, const juce::File& outside) {
              makeOutside(file, outside);
              ASSERT_EQ(::link(outside.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()), 0);
          },
          "a file with other names (a hard link)" },
        { "a pipe", [](const juce::File& file, const juce::File&) { makePipe(file); },
          "not a regular file (a pipe or a device)" },
        { "a folder", [](const juce::File& file, const juce::File&) { ASSERT_TRUE(file.createDirectory()); }, "a folder" },
        { "a regular file left there",
          [](const juce::File& file, const juce::File&) { ASSERT_TRUE(file.replaceWithText("left over\n")); }, "" },
    };
    const auto src = TestEnvironment::freshFolder("vrec-links-src");
    const auto wav = vrec::makeWav(src.getChildFile("_tempaudio.wav"), 300);
    const auto image = src.getChildFile("image.iso");
    {
        std::vector<char> blocks(2048 * 300, 7);
        ASSERT_TRUE(image.replaceWithData(blocks.data(), blocks.size()));
    }
    const int dataStart = 4060 + 11400;
    for (const bool audio : { true, false })
        for (const auto& o : obstacles)
        {
            const std::string name = audio ? "disc.bin" : "session2.iso";
            SCOPED_TRACE(name + " as " + o.name);
            // A blank CD-R for the audio; one with an audio session left
            // open for the data, which becomes session 2.
            const auto drive = vrec::makeDrive("vrec-links", audio ? "{}" : R"({"medium":{"state":"open"}})");
            if (! audio)
                ASSERT_TRUE(drive.getChildFile("manifest.json").replaceWithText(
                    R"({"sessions": [{"number": 1, "type": "audio", "start": 0, "leadout": 4060, "closed": false}]})"));
            const auto file = drive.getChildFile(name);
            const auto outside = drive.getSiblingFile("outside-" + juce::String(name));
            o.make(file, outside);
            const auto outsideBefore = outside.loadFileAsString();
            const auto stateBefore = stateOf(drive);
            const std::string reason = o.reason;

            const auto burn = [&]() -> std::string {
                Library::SetVirtualDriveFolders({ drive.getFullPathName().toStdString() });
                vrec::Opened opened;
                vrec::open(opened, 0, true);
                if (opened.device == nullptr)
                    return "no device";
                vrec::Recorder rec;
                bool written = false;
                int error = 0;
                std::string message;
                if (audio)
                {
                    auto* cd = audioJob(opened.device, wav, { { 0, 0, 299, {}, "" } }, &rec);
                    written = cd->WriteDisc();
                    error = cd->GetLastError();
                    message = vrec::utf8(cd->GetErrorMessage(error));
                    cd->Release();
                }
                else
                {
                    auto* d = Library::CreateDataDisc();
                    d->SetDevice(opened.device);
                    d->SetCallback14(&rec);
                    d->SetCloseDisc(true);
                    d->SetSessionStartAddress(dataStart);
                    d->SetWriteMethod(2);
                    const auto path = KitText::fromUtf8(image.getFullPathName().toStdString());
                    written = d->WriteImageToDisc(path.c_str(), false);
                    error = d->GetLastError();
                    message = vrec::utf8(d->GetErrorMessage(error));
                    d->Release();
                }
                if (reason.empty())
                {
                    std::string problems = written ? "" : "the burn failed: " + message + "\n";
                    if (stateOf(drive) == stateBefore)
                        problems += "the medium is still " + stateBefore + "\n";
                    if (! file.existsAsFile() || file.isSymbolicLink()
                        || file.getSize() != (audio ? 300 * 2352 : 300 * 2048))
                        problems += name + " not written\n";
                    return problems;
                }
                const auto expected = "The recorder refused the job. (" + name + ": " + reason
                                      + "; the recorder writes only regular files of its own folder)";
                std::string problems;
                if (written || error != ErrorDriveRefused || message != expected)
                    problems += "burn " + std::string(written ? "written" : "failed") + ", error "
                                + std::to_string(error) + ": " + message + "\nexpected: " + expected + "\n";
                // Nothing was written: not through the link, not in its place.
                if (outside.loadFileAsString() != outsideBefore)
                    problems += "the file outside changed\n";
                if (stateOf(drive) != stateBefore)
                    problems += "the medium became " + stateOf(drive) + "\n";
                if (drive.getChildFile("disc.cue").exists())
                    problems += "disc.cue written\n";
                struct stat info;
                if (::lstat(file.getFullPathName().toRawUTF8(), &info) != 0
                    || (reason == "a link" && ! S_ISLNK(info.st_mode)))
                    problems += name + " is no longer what it was\n";
                if (! audio && juce::JSON::parse(drive.getChildFile("manifest.json"))["sessions"].size() != 1)
                    problems += "a session was added to the manifest\n";
                return problems;
            };
            // The burn and its checks run in a process of their own, which
            // makes its own folders.
            GTEST_FLAG_SET(death_test_style, "threadsafe");
            EXPECT_EXIT(runInTime(burn), ::testing::ExitedWithCode(0), "");
            outside.deleteFile();
        }
}

// "readHold": a read reaching the block read.hold names waits while the file
// names it, so a test can hold a copy where it wants and let it go on; what
// lies before that block reads at once, and anything but a block number
// holds nothing.
TEST_F(VirtualRecorderFiles, AReaderHeldAtABlockWaitsUntilTheHoldMoves)
{
    ScriptedDisc disc;
    disc.tracks = { { 0, 300 } };
    auto* extras = new juce::DynamicObject();
    extras->setProperty("readHold", true);
    disc.driveExtras = juce::var(extras);
    const auto folder = TestEnvironment::freshFolder("vrec-hold");
    ASSERT_TRUE(disc.write(folder));
    const auto hold = folder.getChildFile("read.hold");
    ASSERT_TRUE(hold.replaceWithText("100\n"));

    auto reader = readerOf(folder);
    std::vector<unsigned char> mem(sizeof(ReadBuffer) + 26 * 2352);
    auto* record = reinterpret_cast<ReadBuffer*>(mem.data());
    const auto read = [&](int first) {
        *record = {};
        record->dataSize = 26 * 2352;
        record->blockSize = 2352;
        record->firstAddress = first;
        record->blocks = 26;
        return reader->ReadAudioBlocks(record);
    };
    EXPECT_TRUE(read(74));   // blocks 74 to 99

    std::atomic<bool> done { false };
    std::thread held([&] {
        EXPECT_TRUE(read(90));   // reaches block 100
        done = true;
    });
    // A held read stays held; moving the hold past it lets it go on.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(done);
    ASSERT_TRUE(hold.replaceWithText("200"));
    for (int i = 0; i < 500 && ! done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(done);
    held.join();

    // A reader that no longer wants the read ends the wait: a copy stopped
    // while it is held ends at once.
    struct Wanting : IDeviceCallback
    {
        std::atomic<bool> wanted { true };
        bool OnContinueReading() override { return wanted; }
    } callback;
    ASSERT_TRUE(hold.replaceWithText("100"));
    done = false;
    std::thread stopped([&] {
        *record = {};
        record->dataSize = 26 * 2352;
        record->blockSize = 2352;
        record->firstAddress = 90;
        record->blocks = 26;
        reader->ReadAudioBlocks(record, &callback);
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(done);
    callback.wanted = false;
    for (int i = 0; i < 500 && ! done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(done);
    stopped.join();

    for (const char* text : { "", "x", "-1", "1e9", "99999999999" })
    {
        SCOPED_TRACE(text);
        ASSERT_TRUE(hold.replaceWithText(text));
        EXPECT_TRUE(read(250));
    }
    hold.deleteFile();
    EXPECT_TRUE(read(274));
}

// "writeHold": a write reaching the block write.hold names waits while the
// file names it, with exactly the blocks before it on the disc (the recorder
// writes 75 at a time); moving the hold lets it go on, removing it lets it
// end; a job stopped while held ends at once, its disc spoilt as always.
TEST_F(VirtualRecorderFiles, AWriterHeldAtABlockWaitsUntilTheHoldMovesOrTheJobStops)
{
    const auto src = TestEnvironment::freshFolder("vrec-write-hold-src");
    const auto wav = vrec::makeWav(src.getChildFile("_tempaudio.wav"), 600);
    struct Stoppable : vrec::Recorder
    {
        std::atomic<bool> stop { false };
        bool OnContinueBurn() override { return ! stop; }
    };
    const auto blocksOnDisc = [](const juce::File& drive) {
        return (int) (drive.getChildFile("disc.bin").getSize() / 2352);
    };
    const auto waitFor = [](const std::function<bool()>& done) {
        for (int i = 0; i < 1000 && ! done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return done();
    };
    for (const bool stopWhileHeld : { false, true })
    {
        SCOPED_TRACE(stopWhileHeld ? "stopped while held" : "let go");
        const auto drive = vrec::makeDrive("vrec-write-hold", R"({"writeHold": true})");
        const auto hold = drive.getChildFile("write.hold");
        ASSERT_TRUE(hold.replaceWithText("150"));
        Library::SetVirtualDriveFolders({ drive.getFullPathName().toStdString() });
        vrec::Opened o;
        vrec::open(o, 0, true);
        ASSERT_NE(o.device, nullptr);
        Stoppable rec;
        auto* cd = audioJob(o.device, wav, { { 0, 0, 599, {}, "" } }, &rec);
        std::atomic<bool> ended { false };
        bool written = false;
        std::thread job([&] {
            written = cd->WriteDisc();
            ended = true;
        });
        EXPECT_TRUE(waitFor([&] { return blocksOnDisc(drive) == 150; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(blocksOnDisc(drive), 150);
        EXPECT_FALSE(ended);
        if (stopWhileHeld)
        {
            rec.stop = true;
            EXPECT_TRUE(waitFor([&] { return ended.load(); }));
            job.join();
            EXPECT_FALSE(written);
            EXPECT_EQ(cd->GetLastError(), ErrorInterrupted);
            EXPECT_EQ(juce::JSON::parse(drive.getChildFile("drive.json"))["medium"]["state"].toString(),
                      juce::String("damaged"));
        }
        else
        {
            ASSERT_TRUE(hold.replaceWithText("300"));
            EXPECT_TRUE(waitFor([&] { return blocksOnDisc(drive) == 300; }));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            EXPECT_EQ(blocksOnDisc(drive), 300);
            EXPECT_FALSE(ended);
            hold.deleteFile();
            EXPECT_TRUE(waitFor([&] { return ended.load(); }));
            job.join();
            EXPECT_TRUE(written) << vrec::utf8(cd->GetErrorMessage(cd->GetLastError()));
            EXPECT_EQ(blocksOnDisc(drive), 600);
        }
        cd->Release();
    }
}
