#include <gtest/gtest.h>

#include "app/RunKey.h"
#include "editor/CustomGridModel.h"
#include "model/CDItem.h"
#include "model/CDTextFile.h"
#include "model/ControlFileCipher.h"
#include "model/DDPDigest.h"
#include "model/DDPWriter.h"
#include "support/ProjectRows.h"
#include "support/TestEnvironment.h"
#include "support/ToneFiles.h"

namespace
{
struct DDPWriterCDText : ::testing::Test
{
    std::unique_ptr<juce::BlowFish> cipher = RunKey::makeCipher("0123abcd");
    juce::File sources = TestEnvironment::freshFolder("writer-cdtext-sources");
    juce::File work = TestEnvironment::freshFolder("writer-cdtext-sets");
    CDItem cd;

    void SetUp() override
    {
        const int samples = 200 * 588;
        auto a = ToneFiles::write(sources.getChildFile("a.wav"), samples);
        cd.items.add(ProjectRows::row(1, 1, 200, 0, a));
        cd.items.getFirst()->title = "Own title";
        cd.discTitle = "Own album";
        CustomGridModel::renumberItems(cd);
    }

    juce::File write(const juce::String& name, bool withCDText)
    {
        const auto folder = work.getChildFile(name);
        DDPWriter writer(cd, folder, withCDText, *cipher);
        EXPECT_TRUE(writer.write()) << writer.errorText;
        return folder;
    }

    std::string plain(const juce::File& f)
    {
        juce::MemoryBlock b;
        EXPECT_TRUE(ControlFileCipher::readPlain(*cipher, f, b)) << f.getFullPathName();
        return b.toString().toStdString();
    }
};
}

// The project's originalCDText (an opened set's stream, every block of it)
// is written byte for byte as CDTEXT.BIN, named in DDPMS with its length and
// in the MD5 list with its digest; without it the program writes its own.
TEST_F(DDPWriterCDText, OriginalStreamIsWrittenByteForByte)
{
    juce::MemoryBlock original;
    for (int i = 0; i < 18 * 7 + 1; ++i)  // any bytes: they are never re-encoded
        original.append(&i, 1);
    cd.originalCDText = original;
    // Also when the caller would have written no CD-TEXT of its own.
    const auto set = write("original", false);
    juce::MemoryBlock written;
    ASSERT_TRUE(set.getChildFile("CDTEXT.BIN").loadFileAsData(written));
    EXPECT_TRUE(written == original);
    const auto ms = plain(set.getChildFile("DDPMS"));
    ASSERT_GE(ms.size(), 128u);
    EXPECT_EQ(ms.substr(0, 38), "VVVMS0        00000127        CDTEXT  ");
    EXPECT_TRUE(set.getChildFile("MD5-Checksum.md5").loadFileAsString().contains(
        DDPDigest::ofFile(set.getChildFile("CDTEXT.BIN")) + " *CDTEXT.BIN"));

    cd.originalCDText.reset();
    const auto own = write("own", true);
    const auto expected = work.getChildFile("expected.bin");
    juce::String error;
    ASSERT_TRUE(CDTextFile::write(cd, expected, error)) << error;
    juce::MemoryBlock ownBytes, expectedBytes;
    own.getChildFile("CDTEXT.BIN").loadFileAsData(ownBytes);
    expected.loadFileAsData(expectedBytes);
    EXPECT_TRUE(ownBytes == expectedBytes);
}
