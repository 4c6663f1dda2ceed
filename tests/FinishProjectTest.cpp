/*
 * Tests drive the main component through its fixture: they import generated tones, edit the disc,
 * call finishProject, then inspect the working folder, the snapshot of edited rows and the
 * enciphered control files. RealFinish adds a listing of the working folder, and names sorts file
 * names so the listings compare as lists. The order of calls matters: workflow step2 brings the
 * edited rows back before a second finishProject, and a failed finish must leave no snapshot, no
 * working folder and no directory in the temporary folder.
 */
#include "support/MainComponentFixture.h"

#include "app/ProjectFinisher.h"
#include "app/StepWorkflow.h"
#include "model/ControlFileCipher.h"

namespace
{
struct RealFinish : MainComponentFixture
{
    juce::Array<juce::File> setFiles() const
    {
        return main->getState().getWorkingFolder().findChildFiles(juce::File::findFiles, false);
    }
};

juce::StringArray names(const juce::Array<juce::File>& files)
{
    juce::StringArray out;
    for (const auto& f : files)
        out.add(f.getFileName());
    // The sort is case-sensitive, so the expected names are in byte order, with capitals before
    // lower case.
    out.sort(false);
    return out;
}
}

TEST_F(RealFinish, WritesTheSetReloadsItAndKeepsTheEditedRows)
{
    ASSERT_TRUE(import({ tone("one.wav", 44100 * 3 + 100), tone("two.flac", 44100 * 2) }, -1, true));
    cd().discTitle = "Album";
    const auto edited = cd().items;
    const int rows = cd().getItemSize();

    // When the finish fails, the prompter's messages are printed.
    ASSERT_TRUE(main->finishProject()) << prompter.messages().joinIntoString("\n");
    const auto folder = main->getState().getWorkingFolder();
    // The set is written to a folder directly inside the finisher's temporary folder.
    EXPECT_EQ(folder.getParentDirectory(), ProjectFinisher::temporaryFolder());
    EXPECT_EQ(names(setFiles()), juce::StringArray({ "CDTEXT.BIN", "DDPID", "DDPMS", "Filetype.txt", "IMAGE.DAT",
                                                     "MD5-Checksum.md5", "PQDESCR" }));
    EXPECT_EQ(folder.getChildFile("Filetype.txt").loadFileAsString(), "Mastertype: Individual Files");

    // The edited rows wait in the snapshot; the project now plays the image.
    EXPECT_EQ(main->getState().getSnapshot(), edited);
    EXPECT_EQ(cd().getItemSize(), rows);
    // Items from 1 on that have a file now read from the written image, not from the sources.
    for (int p = 1; p < cd().getItemSize(); ++p)
        if (cd().getItem(p)->hasFile())
            EXPECT_EQ(cd().getItem(p)->fileName, "IMAGE.DAT");
    EXPECT_EQ(cd().discTitle, "Album");
    EXPECT_EQ(cd().getItem(1)->title, "one");
    EXPECT_FALSE(main->step1Button->isEnabled());

    // The control files lie enciphered; their plain text matches the MD5 list.
    juce::MemoryBlock plain;
    // DDPID is stored enciphered. Once deciphered, its first 8 bytes give the level.
    ASSERT_TRUE(ControlFileCipher::readPlain(*main->cipher, folder.getChildFile("DDPID"), plain));
    EXPECT_EQ(juce::String::fromUTF8((const char*) plain.getData(), 8), "DDP 2.00");
    // Each entry is the hash, a space, an asterisk and the name, ending in CRLF. It is computed
    // over the plain text, not the enciphered file.
    EXPECT_TRUE(folder.getChildFile("MD5-Checksum.md5").loadFileAsString().contains(
        juce::MD5(plain).toHexString() + " *DDPID\r\n"));

    // "Make Changes", then a second finish: a new folder, the old one gone.
    main->getWorkflow().step2();
    EXPECT_EQ(cd().items, edited);
    ASSERT_TRUE(main->finishProject());
    EXPECT_NE(main->getState().getWorkingFolder(), folder);
    // Finishing again deletes the previous set folder.
    EXPECT_FALSE(folder.exists());
}

TEST_F(RealFinish, NoCDTextFileWithoutCDTextAndOneWithOnlyAGenre)
{
    ASSERT_TRUE(import({ tone("a.wav") }));
    // An ISRC alone is not CD-Text, so no CDTEXT.BIN is written.
    cd().getItem(0)->isrc = "GBAAA2400001";
    ASSERT_TRUE(main->finishProject()) << prompter.messages().joinIntoString("\n");
    EXPECT_FALSE(main->getState().getWorkingFolder().getChildFile("CDTEXT.BIN").exists());

    main->getWorkflow().step2();
    // A genre alone is enough for the CD-Text file to appear.
    cd().genre = 5;
    ASSERT_TRUE(main->finishProject()) << prompter.messages().joinIntoString("\n");
    EXPECT_TRUE(main->getState().getWorkingFolder().getChildFile("CDTEXT.BIN").exists());
}

TEST_F(RealFinish, ASourceChangedSinceItWasAddedFailsCleanly)
{
    const auto file = tone("short.wav", 44100 * 3);
    ASSERT_TRUE(import({ file }));
    const auto edited = cd().items;
    // Rewriting the same path with a one-second tone leaves the imported row longer than its file.
    tone("short.wav", 44100);  // replaced by a shorter file

    prompter.acknowledge();  // "Error": the file no longer holds the track's audio
    EXPECT_FALSE(main->finishProject());
    // A failed finish keeps the edited rows, takes no snapshot, clears the working folder and
    // leaves no directory behind.
    EXPECT_EQ(cd().items, edited);
    EXPECT_FALSE(main->getState().hasSnapshot());
    EXPECT_EQ(main->getState().getWorkingFolder(), juce::File());
    EXPECT_TRUE(ProjectFinisher::temporaryFolder().findChildFiles(juce::File::findDirectories, false).isEmpty());
    EXPECT_TRUE(prompter.titles().contains("Error"));
}

TEST_F(RealFinish, SaveCDTextAddsTheBinEnding)
{
    cd().discTitle = "Album";
    ASSERT_TRUE(import({ tone("a.wav") }, -1, true));
    struct Case { const char* chosen; const char* written; };
    // .bin is appended unless the name already ends with it in any case: "notes.txt" becomes
    // "notes.txt.bin", while "UPPER.BIN" stays as it is.
    for (auto c : { Case { "plain", "plain.bin" }, Case { "notes.txt", "notes.txt.bin" }, Case { "UPPER.BIN", "UPPER.BIN" } })
    {
        prompter.answerSaveFile(folder.getChildFile(c.chosen));
        main->saveCDText();
        EXPECT_TRUE(folder.getChildFile(c.written).existsAsFile()) << c.chosen;
    }
    EXPECT_EQ(prompter.fileChooserTitles.back(), "Save CD Text to...");
    EXPECT_EQ(prompter.fileChooserPatterns.back(), "*.bin");

    // An empty file means the chooser was cancelled.
    prompter.answerSaveFile(juce::File());
    main->saveCDText();  // cancelled: nothing written, nothing asked
    EXPECT_FALSE(prompter.titles().contains("Error!"));
}
