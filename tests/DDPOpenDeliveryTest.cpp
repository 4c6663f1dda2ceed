#include <gtest/gtest.h>

#include "app/DDPOpenCommand.h"
#include "app/DDPOpenJob.h"
#include "app/RunKey.h"
#include "editor/CustomGridModel.h"
#include "model/CDItem.h"
#include "model/CDTextFile.h"
#include "model/DDPWriter.h"
#include "model/OpenedCDText.h"
#include "support/ForeignDDPSet.h"
#include "support/ProjectRows.h"
#include "support/RecordingPrompter.h"
#include "support/TestEnvironment.h"

namespace
{
// A CD-TEXT stream as a studio's set carries it.
juce::MemoryBlock studioCDText()
{
    CDItem cd;
    cd.reset();
    ProjectRows::threeTracks(cd);
    cd.items.removeLast();
    cd.items.removeLast();
    cd.discTitle = "Studio Album";
    cd.items[0]->title = "One";
    const auto file = TestEnvironment::freshFolder("open-delivery-cdtext").getChildFile("CDTEXT.BIN");
    juce::String error;
    EXPECT_TRUE(CDTextFile::write(cd, file, error)) << error;
    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    return bytes;
}

juce::MemoryBlock bytesOf(const juce::File& f, juce::int64 from = 0)
{
    juce::MemoryBlock all;
    EXPECT_TRUE(f.loadFileAsData(all)) << f.getFullPathName();
    if (from >= (juce::int64) all.getSize())
        return {};
    return juce::MemoryBlock(static_cast<const char*>(all.getData()) + from, all.getSize() - (size_t) from);
}
}

// From a studio's set (plain control files, an image without the first
// pre-gap, a CD-TEXT stream, an md5sum list) through the open job and the
// hand-over to the set the program delivers: the image's audio byte for
// byte from the first audio frame, the CD-TEXT stream byte for byte while
// the texts are as opened, the program's own once a title is edited.
TEST(DDPOpenDelivery, OpenedSetIsDeliveredAsItCame)
{
    ForeignDDPSet set("open-delivery-set");
    set.simpleTracks(2, 400);
    set.imageHoldsPregap = false;
    set.tracks[0].isrc = "DEA123400001";
    set.tracks[1].isrc = "DEA123400002";
    set.mcnInPQ = "4006381333931";
    set.cdTextName = "CDTEXT.BIN";
    set.cdText = studioCDText();
    set.write();
    set.md5sumList("checksums.md5", { "DDPID", "DDPMS", "PQDESCR", "CDTEXT.BIN", "IMAGE.DAT" });

    DDPOpenJob job(set.folder);
    job.start();
    for (int i = 0; i < 6000 && ! job.isFinished(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    ASSERT_TRUE(job.isFinished());
    ASSERT_TRUE(job.getLoadOutcome().ok) << job.getLoadOutcome().error;

    RecordingPrompter prompts;
    prompts.acknowledge();  // what was found
    CDItem project;
    project.reset();
    OpenedCDText opened;
    ASSERT_TRUE(DDPOpenCommand::handOver(set.folder, job.getLoadOutcome(), job.getProject(), project, opened,
                                         [&] { project.reset(); }, prompts));
    EXPECT_EQ(prompts.titles(), juce::StringArray({ "DDP Image Set" }));
    EXPECT_TRUE(prompts.shown[0].message.contains("Checksums: OK, 5 files")) << prompts.shown[0].message;
    EXPECT_EQ(project.mcn, "4006381333931");
    CustomGridModel::renumberItems(project);  // as the window does on showing it

    const auto cipher = RunKey::makeCipher("0123abcd");
    const auto deliver = [&](const juce::String& name) {
        project.originalCDText = opened.streamFor(project);
        const auto folder = TestEnvironment::freshFolder("open-delivery-" + name).getChildFile("set");
        DDPWriter writer(project, folder, true, *cipher);
        EXPECT_TRUE(writer.write()) << writer.errorText;
        return folder;
    };

    const auto delivered = deliver("kept");
    const auto image = set.folder.getChildFile("IMAGE.DAT");
    EXPECT_TRUE(bytesOf(delivered.getChildFile("IMAGE.DAT"), 150 * 2352) == bytesOf(image));
    EXPECT_TRUE(bytesOf(delivered.getChildFile("CDTEXT.BIN")) == set.cdText);

    project.items[0]->title = "Edited";  // track 1's index-1 row
    EXPECT_FALSE(opened.matches(project));
    const auto rewritten = deliver("edited");
    EXPECT_FALSE(bytesOf(rewritten.getChildFile("CDTEXT.BIN")) == set.cdText);
    EXPECT_TRUE(bytesOf(rewritten.getChildFile("IMAGE.DAT"), 150 * 2352) == bytesOf(image));
}
