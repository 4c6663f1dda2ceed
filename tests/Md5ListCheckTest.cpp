/*
 * Tests for Md5ListCheck, which reads an MD5 list file and returns an outcome with a code and a
 * file name. The codes seen here are 1 for all digests matching, 0 for a user abort, -1 for an
 * invalid format, -2 for a digest mismatch, and -3 for a listed file that is missing or not
 * allowed. check works without any user interface. run goes through a progress monitor and shows
 * one box per run, and report turns an outcome into its message. Lists are either written by hand
 * or taken from a delivery fixture's working folder.
 */
#include <gtest/gtest.h>

#include "app/RunKey.h"
#include "model/ControlFileCipher.h"
#include "support/DeliveryFixture.h"
#include "support/RecordingPrompter.h"
#include "support/ScriptedMonitor.h"
#include "support/TestEnvironment.h"
#include "upload/Md5ListCheck.h"

namespace
{
// A copy of the working folder as the server receives it: control files plain.
juce::File plainCopy(const juce::File& working, const juce::BlowFish& cipher, const juce::String& name)
{
    // Only the folder's top-level files are copied, since the search is not recursive, so every
    // listed name lies beside the copied list.
    auto copy = TestEnvironment::freshFolder(name);
    for (const auto& f : working.findChildFiles(juce::File::findFiles, false))
    {
        // expectedContent gives each file's bytes as the server should hold them, with the control
        // files deciphered by the cipher.
        const auto data = DeliveryFixture::expectedContent(f, cipher);
        copy.getChildFile(f.getFileName()).replaceWithData(data.getData(), data.getSize());
    }
    return copy;
}
}

TEST(Md5ListCheck, PlainSetMatchesAndDamagedFileIsNamed)
{
    auto cipher = RunKey::makeCipher("0123abcd");
    const auto working = DeliveryFixture::makeWorkingFolder("md5-work", *cipher, 70000);
    const auto plain = plainCopy(working, *cipher, "md5-plain");

    // Code 1 means every line's digest matched the file it names.
    auto o = Md5ListCheck::check(plain.getChildFile("MD5-Checksum.md5"));
    EXPECT_EQ(o.code, 1);

    // In the working folder the control files are enciphered: the first line fails.
    o = Md5ListCheck::check(working.getChildFile("MD5-Checksum.md5"));
    EXPECT_EQ(o.code, -2);
    EXPECT_EQ(o.name, "DDPID");

    // One damaged byte in the image.
    juce::MemoryBlock image;
    plain.getChildFile("IMAGE.DAT").loadFileAsData(image);
    // XOR with 1 flips a single bit of the byte at offset 1234, enough to change the image's
    // digest.
    image[1234] = (char) (image[1234] ^ 1);
    plain.getChildFile("IMAGE.DAT").replaceWithData(image.getData(), image.getSize());
    o = Md5ListCheck::check(plain.getChildFile("MD5-Checksum.md5"));
    EXPECT_EQ(o.code, -2);
    EXPECT_EQ(o.name, "IMAGE.DAT");
}

TEST(Md5ListCheck, ListForms)
{
    const auto folder = TestEnvironment::freshFolder("md5-forms");
    folder.getChildFile("a b.bin").replaceWithText("hello");
    // The digest of the five bytes written above, with no line ending added, so it matches the
    // file on disk.
    const auto digest = juce::MD5(juce::String("hello").toUTF8()).toHexString();
    struct Case
    {
        juce::String list;
        int code;
        const char* name;
    } cases[] = {
        { "", 1, "" },
        { " indented line\r\n# comment\r\n\r\n", 1, "" },
        { digest.toUpperCase() + " *a b.bin\r\n", 1, "" },           // upper-case digits
        { digest + "  a b.bin\n", -1, "" },                             // md5sum's text form
        { digest + " *missing.bin\r\n", -3, "missing.bin" },
        { digest + " *../outside.bin\r\n", -3, "../outside.bin" },     // never leaves the folder
        { juce::String::repeatedString("0", 32) + " *a b.bin\r\n", -2, "a b.bin" },
        { digest + " *~" + juce::String::repeatedString("x", 300) + "\r\n", -3,  // not another user's home
          ("~" + juce::String::repeatedString("x", 300)).toRawUTF8() },
        { digest + " *~\r\n", -3, "~" },
        { digest + " *..\r\n", -3, ".." },
        { digest + " *.\r\n", -3, "." },
        { digest + " */etc/passwd\r\n", -3, "/etc/passwd" },
        { digest + " *sub\\a b.bin\r\n", -3, "sub\\a b.bin" },
        { digest + " *A B.BIN\r\n", -3, "A B.BIN" },                  // names match exactly
        { digest + " *\r\n", -3, "" },
        { juce::String::repeatedString("a", 5000) + " *a b.bin\r\n", -1, "" },  // no list has such lines
    };
    // The same list file is rewritten for each case. Lines that are blank, indented or start with
    // '#' are passed over. Only the " *" binary form is accepted. Names that are absolute, empty,
    // climb out of the folder, start with '~', use a backslash or differ in case give -3 with the
    // name as written.
    for (const auto& c : cases)
    {
        const auto list = folder.getChildFile("list.md5");
        list.replaceWithText(c.list);
        const auto o = Md5ListCheck::check(list);
        EXPECT_EQ(o.code, c.code) << c.list;
        // A name is compared only on failure, because a match points at no single file.
        if (c.code != 1)
            EXPECT_EQ(o.name, c.name) << c.list;
    }
}

TEST(Md5ListCheck, BoxesAndCancel)
{
    RecordingPrompter prompter;
    const auto folder = TestEnvironment::freshFolder("md5-boxes");
    DeliveryFixture::writeRandomFile(folder.getChildFile("big.bin"), 8 * 1024 * 1024, 3);
    const auto list = folder.getChildFile("list.md5");
    list.replaceWithText(juce::MD5(folder.getChildFile("big.bin")).toHexString() + " *big.bin\r\n");

    // The script is changed after the monitor is built and still takes effect on a later run, so
    // the monitor reads the script rather than a copy.
    ScriptedMonitor::Script script;
    Md5ListCheck check;
    ScriptedMonitor monitor(script);
    EXPECT_EQ(check.run(list, &monitor).code, 1);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].title, "Match!");
    EXPECT_EQ(prompter.shown[0].message, "MD5 of all files match.");
    EXPECT_EQ(prompter.shown[0].icon, Prompter::Icon::info);

    prompter.clear();
    // Setting cancelInRun one past the runs counted so far cancels the next run, which gives code
    // 0.
    script.cancelInRun = script.runs + 1;
    EXPECT_EQ(check.run(list, &monitor).code, 0);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].title, "Ready!");
    EXPECT_EQ(prompter.shown[0].message, "User abort.");

    prompter.clear();
    // report shows one box per outcome. Joining the messages with "|" checks both their wording
    // and their order.
    Md5ListCheck::report({ -2, "DDPID" });
    Md5ListCheck::report({ -3, "X.BIN" });
    Md5ListCheck::report({ -1, "" });
    EXPECT_EQ(prompter.messages().joinIntoString("|"),
              "MD5 of file DDPID does not match\nwith the checksum in the MD5 file.|"
              "File X.BIN mentioned in MD5 file\ndoes not exist.|Invalid MD5 file format.");
}

TEST(Md5ListCheck, LinesThatAreNotUTF8AreAnInvalidFormat)
{
    // Cut or stray UTF-8 sequences used to reach the string and file
    // functions, which read and wrote past their buffers.
    const auto folder = TestEnvironment::freshFolder("md5-bytes");
    folder.getChildFile("a b.bin").replaceWithText("hello");
    const auto digest = juce::MD5(juce::String("hello").toUTF8()).toHexString().toStdString();
    // Each line holds bytes that are not proper UTF-8 (a cut sequence, an overlong '/', a
    // surrogate, 0xFF) or embeds NUL bytes. Each must give -1.
    const std::string cases[] = {
        std::string("a*\xDF"),
        std::string("a *d8c\xE0" "98f00/2"),
        digest + " *a b.bin\xC0\xAF",        // overlong '/'
        digest + " *a\xED\xA0\x80",          // a surrogate
        digest + " *a b.bin\xFF",
        digest + std::string(" *a\0b", 6),
    };
    for (const auto& line : cases)
    {
        const auto list = folder.getChildFile("list.md5");
        // replaceWithData writes these bytes unchanged, so the invalid sequences reach the check
        // as they are.
        list.replaceWithData(line.data(), line.size());
        EXPECT_EQ(Md5ListCheck::check(list).code, -1) << line;
    }

    // Names in other scripts are fine when they are UTF-8.
    const juce::String name = juce::CharPointer_UTF8("\xc3\xa9t\xc3\xa9 \xe2\x99\xaa.bin");
    folder.getChildFile(name).replaceWithText("hello");
    const auto list = folder.getChildFile("list.md5");
    // The first line ends in CRLF and the second in LF alone, and both are accepted within one
    // list.
    list.replaceWithText(juce::String(digest) + " *" + name + "\r\n" + juce::String(digest) + " *a b.bin\n");
    EXPECT_EQ(Md5ListCheck::check(list).code, 1);
}
