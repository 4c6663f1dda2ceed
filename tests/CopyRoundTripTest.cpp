// A disc burnt through the recording layer onto a virtual recorder and
// copied back with the Copy CD job: the same rows, codes, texts and audio.
#include <gtest/gtest.h>

#include "disckit/IAudioCD.h"
#include "disckit/IAudioInput.h"
#include "disckit/IAudioInputList.h"
#include "disckit/IAudioPluginList.h"
#include "disckit/ICDSession.h"
#include "disckit/ICDText.h"
#include "disckit/IDevice.h"
#include "disckit/IEngine.h"
#include "disckit/KitText.h"
#include "disckit/KitTypes.h"
#include "disckit/Library.h"
#include "recorder/RipperDialog.h"
#include "support/RecordingPrompter.h"
#include "support/TestEnvironment.h"
#include "support/VirtualRecorder.h"
#include "support/WavData.h"

using namespace disckit;

TEST(CopyRoundTripTest, BurntDiscCopiesBackToTheSameProject)
{
    RecordingPrompter prompter;
    // Only the virtual recorder in the drive folder is seen by the burn and the copy, and the last
    // line empties the folder list again.
    Library::SetRealDrivesEnabled(false);
    const auto drive = vrec::makeDrive("round-trip");
    Library::SetVirtualDriveFolders({ drive.getFullPathName().toStdString() });
    const auto work = TestEnvironment::freshFolder("round-trip-work");

    // Track 2 with a 2-second pause and an index point, track 3 with two.
    const std::vector<vrec::Track> tracks = {
        { 0, 0, 1009, {}, "USABC2400001" },
        { 1010, 1160, 3659, { 2000 }, "USABC2400002" },
        { 3660, 3660, 4059, { 100, 250 }, "DEXYZ2400003" },
    };
    // makeWav writes 4060 frames, one past track 3's last frame 4059, and fills pcm with the
    // samples the copy is compared against at the end.
    std::vector<uint8_t> pcm;
    const auto wav = vrec::makeWav(work.getChildFile("_tempaudio.wav"), 4060, &pcm);
    {
        vrec::Opened o;
        vrec::open(o, 0, true);
        ASSERT_NE(o.device, nullptr);
        // The layout carries the tracks above and the disc's MCN, which must come back as
        // project.mcn.
        auto* layout = vrec::makeLayout(tracks, "4006381333931");
        auto* text = Library::CreateCDText();
        text->SetCodePage(1);
        text->SetLanguage(9);
        // Pack types 0x80 and 0x81 are the CD-TEXT title and performer. Track 0 holds the disc's
        // own, which come back as discTitle and discPerformer. The second title is given as UTF-8
        // bytes and must come back equal.
        const std::vector<std::tuple<int, int, std::string>> items = {
            { 0x80, 0, "Round Trip" }, { 0x81, 0, "The Players" },
            { 0x80, 1, "One" },        { 0x81, 1, "Ann" },
            { 0x80, 2, "Deux \xc3\xa9t\xc3\xa9" }, { 0x81, 2, "Bob" },
            { 0x80, 3, "Three" },      { 0x81, 3, "Ann" },
        };
        for (const auto& [type, track, value] : items)
            text->SetItem(type, track, KitText::fromUtf8(value).c_str());

        auto* cd = Library::CreateAudioCD();
        auto* input = Library::CreateAudioInput();
        const auto path = KitText::fromUtf8(wav.getFullPathName().toStdString());
        input->SetFilePath(path.c_str());
        cd->GetAudioInputs()->Add(input);
        input->Release();
        cd->GetAudioPlugins()->LoadConfiguration();
        cd->SetDevice(o.device);
        cd->SetWriteMethod(WriteMethodSAO);
        cd->SetSessionLayout(layout);
        cd->SetCDTextObject(text);
        cd->SetCloseDisc(true);
        layout->Release();
        text->Release();
        // On a failed burn, the kit's message for its last error is shown.
        ASSERT_TRUE(cd->WriteDisc()) << vrec::utf8(cd->GetErrorMessage(cd->GetLastError()));
        cd->Release();
    }

    CDItem project;
    project.reset();
    const auto cache = TestEnvironment::freshFolder("round-trip-cache");
    {
        RipperDialog dialog(&project, cache.getFullPathName());
        // A disabled start button fails the test, with the dialog's status text as the reason.
        ASSERT_TRUE(dialog.startButton.isEnabled()) << dialog.statusEditor.getText();
        dialog.doRip();
        ASSERT_TRUE(dialog.ripSucceeded) << prompter.messages().joinIntoString("|");
        // handOver gets the callback that empties the open project and must report success.
        ASSERT_TRUE(dialog.handOver([&] { project.reset(); }));
    }
    // No box may have come up during the copy.
    EXPECT_TRUE(prompter.shown.empty()) << prompter.messages().joinIntoString("|");

    struct Row { int track, index, offset, length; const char* isrc; const char* title; const char* performer; };
    // Here a track's end is its last frame, so track 1 ending at 1009 gives a row of 1010 frames.
    // Track 2's pause is 1160 - 1010 = 150 frames, and its index point 2000 lands at 1160 + 2000 =
    // 3160. Track 3's points give 3760 and 3910. Texts sit on index 1 rows, track 2's ISRC is on
    // its pause row, and track 1's ISRC goes to pregapItem.
    const std::vector<Row> want = {
        { 1, 1, 0, 1010, "", "One", "Ann" },
        { 2, 0, 1010, 150, "USABC2400002", "", "" },
        { 2, 1, 1160, 2000, "", "Deux \xc3\xa9t\xc3\xa9", "Bob" },
        { 2, 2, 3160, 500, "", "", "" },
        { 3, 1, 3660, 100, "DEXYZ2400003", "Three", "Ann" },
        { 3, 2, 3760, 150, "", "", "" },
        { 3, 3, 3910, 150, "", "", "" },
    };
    ASSERT_EQ(project.items.size(), (int) want.size());
    for (size_t i = 0; i < want.size(); ++i)
    {
        SCOPED_TRACE(i);
        const auto& r = *project.items[(int) i];
        EXPECT_EQ(r.track, want[i].track);
        EXPECT_EQ(r.index, want[i].index);
        EXPECT_EQ(r.fileOffset.getTimeInFrames(), want[i].offset);
        EXPECT_EQ(r.length.getTimeInFrames(), want[i].length);
        EXPECT_EQ(r.isrc, want[i].isrc);
        EXPECT_EQ(r.title, juce::String(juce::CharPointer_UTF8(want[i].title)));
        EXPECT_EQ(r.performer, want[i].performer);
    }
    EXPECT_EQ(project.pregapItem->isrc, "USABC2400001");
    EXPECT_EQ(project.mcn, "4006381333931");
    EXPECT_EQ(project.discTitle, "Round Trip");
    EXPECT_EQ(project.discPerformer, "The Players");
    EXPECT_EQ(project.language, 9);

    // The copied audio.wav in the cache must hold exactly the PCM that was written to the disc.
    const auto copied = WavData::read(cache.getChildFile("audio.wav"));
    ASSERT_EQ(copied.pcm.size(), pcm.size());
    EXPECT_TRUE(copied.pcm == pcm);
    Library::SetVirtualDriveFolders({});
}
