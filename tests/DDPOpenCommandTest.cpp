#include <gtest/gtest.h>

#include "app/DDPOpenCommand.h"
#include "model/CDItem.h"
#include "model/OpenedCDText.h"
#include "support/ProjectRows.h"
#include "support/RecordingPrompter.h"

namespace
{
using Verifier = DDPSetVerifier;

// What follows the open job: the boxes and the hand-over, on outcomes as
// the loader gives them, with a project open before.
struct DDPOpenCommandTest : ::testing::Test
{
    RecordingPrompter prompts;
    CDItem project, loaded;
    OpenedCDText opened;
    int emptied = 0;
    juce::File folder { "/sets/studio" };
    DDPSetLoader::Outcome outcome;
    int rowsBefore = 0, rowsLoaded = 0;

    void SetUp() override
    {
        ProjectRows::threeTracks(project);
        project.discTitle = "Before";
        ProjectRows::threeTracks(loaded);
        loaded.items.removeLast();
        loaded.discTitle = "Opened";
        rowsBefore = project.items.size();
        rowsLoaded = loaded.items.size();
        outcome.ok = true;
        outcome.verification.outcome = Verifier::Outcome::sound;
        outcome.verification.listNames = { "checksums.md5" };
        for (const char* name : { "DDPID", "DDPMS", "PQDESCR", "IMAGE.DAT" })
            outcome.verification.files.push_back({ name, Verifier::Status::ok, {} });
        outcome.summary.tracks = 2;
    }

    bool handOver()
    {
        return DDPOpenCommand::handOver(folder, outcome, loaded, project, opened, [this] {
            ++emptied;
            project.reset();
        }, prompts);
    }

    void expectProjectKept()
    {
        EXPECT_EQ(emptied, 0);
        EXPECT_EQ(project.discTitle, "Before");
        EXPECT_EQ(project.items.size(), rowsBefore);
    }
};
}

// A damaged set is refused with one box that names each bad file; nothing
// of the open project changes.
TEST_F(DDPOpenCommandTest, DamagedSetIsRefusedNamingEachBadFile)
{
    outcome.ok = false;
    outcome.verification.outcome = Verifier::Outcome::damaged;
    outcome.verification.files[3] = { "IMAGE.DAT", Verifier::Status::mismatch, "MD5 differs from checksums.md5" };
    outcome.verification.files[1] = { "DDPMS", Verifier::Status::missing, {} };
    prompts.acknowledge();
    EXPECT_FALSE(handOver());
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].title, "Error!");
    const auto text = prompts.shown[0].message;
    EXPECT_TRUE(text.contains("IMAGE.DAT: MISMATCH (MD5 differs from checksums.md5)")) << text;
    EXPECT_TRUE(text.contains("DDPMS: MISSING")) << text;
    EXPECT_FALSE(text.contains("PQDESCR")) << text;
    expectProjectKept();
    EXPECT_TRUE(opened.isEmpty());
}

// A set the reader refuses (not an audio CD...) and a stopped check: the
// reader's reason in the box, or the stop said; the project stays.
TEST_F(DDPOpenCommandTest, RefusedOrStoppedChangesNothing)
{
    outcome.ok = false;
    outcome.error = "The set is a DVD image set, not an audio CD.";
    prompts.acknowledge();
    EXPECT_FALSE(handOver());
    EXPECT_TRUE(prompts.shown.back().message.contains("a DVD image set")) << prompts.shown.back().message;
    expectProjectKept();

    outcome.error = {};
    outcome.stopped = true;
    prompts.acknowledge();
    EXPECT_FALSE(handOver());
    EXPECT_TRUE(prompts.shown.back().message.contains("stopped"));
    expectProjectKept();
}

// Without a checksum list the person is told so and may go on; Cancel
// keeps the project.
TEST_F(DDPOpenCommandTest, NoChecksumListAsksAndMayGoOn)
{
    outcome.verification.outcome = Verifier::Outcome::noList;
    outcome.verification.files.clear();
    outcome.warnings.add(Verifier::noListText);
    prompts.answer("Cancel");
    EXPECT_FALSE(handOver());
    EXPECT_TRUE(prompts.shown[0].message.startsWith(
        "This DDP image set has no checksum list, so it cannot be verified."));
    expectProjectKept();

    prompts.clear();
    prompts.answer("Open");
    prompts.acknowledge();  // what was found
    EXPECT_TRUE(handOver());
    EXPECT_EQ(prompts.titles(), juce::StringArray({ "Open DDP", "DDP Image Set" }));
    EXPECT_TRUE(prompts.shown[1].message.contains("not verified")) << prompts.shown[1].message;
    EXPECT_EQ(emptied, 1);
    EXPECT_EQ(project.discTitle, "Opened");
    EXPECT_EQ(project.items.size(), rowsLoaded);
}

// A sound set with a file no list covers: the loader's warnings in one box
// as the loader says them, then the set becomes the project as the loader
// filled it (each ISRC once, on its track's first row) and the box says what
// was found, the checksum result included; the opened CD-TEXT stream is kept
// for delivery.
TEST_F(DDPOpenCommandTest, SoundSetBecomesTheProjectWithWarningsAndSummary)
{
    outcome.verification.files.push_back({ "NOTES.TXT", Verifier::Status::unlisted, {} });
    outcome.warnings.add("No checksum list covers NOTES.TXT.");
    outcome.summary.oddISRCs.push_back({ 2, "dea123400002" });
    loaded.originalCDText = juce::MemoryBlock("packs", 5);
    loaded.pregapItem->isrc = "DEA123400001";
    loaded.items[1]->isrc = "dea123400002";
    prompts.acknowledge(2);
    EXPECT_TRUE(handOver());
    EXPECT_EQ(prompts.titles(), juce::StringArray({ "Warning!", "DDP Image Set" }));
    EXPECT_EQ(prompts.shown[0].message, "No checksum list covers NOTES.TXT.");
    const auto summary = prompts.shown[1].message;
    EXPECT_TRUE(summary.contains("Checksums: OK, 4 files verified against checksums.md5.")) << summary;
    EXPECT_TRUE(summary.contains("NOTES.TXT")) << summary;
    EXPECT_TRUE(summary.contains("Track 2 has the ISRC \"dea123400002\", which is not in the form CCXXXYYNNNNN")) << summary;
    EXPECT_TRUE(summary.contains("No CD-TEXT")) << summary;
    EXPECT_FALSE(summary.contains("\r\nNo CD-TEXT.")) << summary;   // said once
    EXPECT_EQ(emptied, 1);
    EXPECT_EQ(project.items.size(), rowsLoaded);
    EXPECT_FALSE(opened.isEmpty());
    EXPECT_TRUE(opened.getStream() == loaded.originalCDText);
    EXPECT_TRUE(project.originalCDText == loaded.originalCDText);
    EXPECT_EQ(project.pregapItem->isrc, "DEA123400001");
    EXPECT_EQ(project.items[0]->isrc, "");
    EXPECT_EQ(project.items[1]->isrc, "dea123400002");
}
