/*
 * Tests of reading checksum lists and of verifying a set's folder against them. The local parse()
 * feeds text straight to ChecksumList::parse under the list name "list.md5", and table-driven
 * cases check the entries it yields or the error sentence it refuses with. The DDPSetVerifier
 * tests build sets with ForeignDDPSet, add MD5 and CRC32 lists, then damage files, add missing
 * names, a fifo or a stop request. They check the outcome, the bad files, the description and the
 * progress counters.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <juce_cryptography/juce_cryptography.h>

#include "model/ChecksumList.h"
#include "model/DDPSetFolder.h"
#include "model/DDPSetVerifier.h"
#include "support/ForeignDDPSet.h"
#include "support/TestEnvironment.h"

namespace
{
// The size is passed explicitly, so a zero byte inside the text reaches the parser instead of
// ending the string; the zero-byte case below depends on this. Every expected error names
// "list.md5" because of the name given here.
ChecksumList::Result parse(const std::string& text)
{
    return ChecksumList::parse("list.md5", text.data(), text.size());
}

// Thirty-two lower-case hex digits; cases that give the digest in upper case expect this
// lower-case form back.
const std::string md5a = "0123456789abcdef0123456789abcdef";
}

TEST(ChecksumList, TheFormatsOfCommonWriters)
{
    struct Case
    {
        const char* name;
        std::string text;
        // Names are written as UTF-8 bytes and decoded with fromUTF8 at the comparison, so a name
        // read from ISO 8859-1 bytes is expected in its UTF-8 form.
        std::vector<std::tuple<ChecksumList::Kind, std::string, std::string>> entries;   // kind, digest, name
    };
    using K = ChecksumList::Kind;
    // A name that is not valid UTF-8 is expected to be read byte for byte as ISO 8859-1:
    // "\xe9t\xe9.bin" comes out as c3 a9 74 c3 a9 2e 62 69 6e. A leading "./" is dropped, and a
    // BOM, blank lines and lines opening with ';' or '#' yield no entry.
    const std::vector<Case> cases = {
        { "md5sum binary, CR LF", md5a + " *IMAGE.DAT\r\n" + md5a + " *DDPID\r\n",
          { { K::md5, md5a, "IMAGE.DAT" }, { K::md5, md5a, "DDPID" } } },
        { "md5sum text mode, LF, upper-case digits", "0123456789ABCDEF0123456789ABCDEF  PQ DESCR.BIN\n",
          { { K::md5, md5a, "PQ DESCR.BIN" } } },
        { "no line end at the end, BOM, comments and blank lines",
          "\xef\xbb\xbf; made by a studio\n\n# checksums\n" + md5a + " *./IMAGE.DAT",
          { { K::md5, md5a, "IMAGE.DAT" } } },
        { "BSD form", "MD5 (IMAGE.DAT) = " + md5a + "\n", { { K::md5, md5a, "IMAGE.DAT" } } },
        { "CRC32 name crc (sfv)", "IMAGE.DAT 1A2B3C4D\r\nDDPMS\t\t0000ffff\r\n",
          { { K::crc32, "1a2b3c4d", "IMAGE.DAT" }, { K::crc32, "0000ffff", "DDPMS" } } },
        { "CRC32 crc name", "1a2b3c4d IMAGE.DAT\n", { { K::crc32, "1a2b3c4d", "IMAGE.DAT" } } },
        { "a name in ISO 8859-1, not UTF-8", "1a2b3c4d \xe9t\xe9.bin\n", { { K::crc32, "1a2b3c4d", "\xc3\xa9t\xc3\xa9.bin" } } },
        // An overlong '/' is two letters of ISO 8859-1, never a separator.
        { "an overlong slash", md5a + " *a\xc0\xaf" "b\n", { { K::md5, md5a, "a\xc3\x80\xc2\xaf" "b" } } },
        { "a name in UTF-8, upper-case digits", "0123456789ABCDEF0123456789ABCDEF *\xc3\xa9t\xc3\xa9 \xe2\x99\xaa.bin\n",
          { { K::md5, md5a, "\xc3\xa9t\xc3\xa9 \xe2\x99\xaa.bin" } } },
        // A name that starts with '~' is a file of the folder like any other.
        { "a tilde", md5a + " *~\n" + md5a + " *~root\n", { { K::md5, md5a, "~" }, { K::md5, md5a, "~root" } } },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto r = parse(c.text);
        ASSERT_TRUE(r.ok) << r.error;
        // The count is asserted first, so the indexing below never runs past the parser's entries.
        ASSERT_EQ(r.entries.size(), c.entries.size());
        for (size_t i = 0; i < c.entries.size(); ++i)
        {
            EXPECT_EQ(r.entries[i].kind, std::get<0>(c.entries[i]));
            EXPECT_EQ(r.entries[i].digest, juce::String(std::get<1>(c.entries[i])));
            EXPECT_EQ(r.entries[i].fileName, juce::String::fromUTF8(std::get<2>(c.entries[i]).c_str()));
        }
    }
}

TEST(ChecksumList, LinesThatAreNotChecksumsAreRefusedWithTheirLine)
{
    // Each pair is a list text and a part of the error it must give. A name with a control
    // character is expected shown with it escaped, ESC as \x1B. A 5000-character digest is refused
    // like any line that is not a checksum.
    const std::vector<std::pair<std::string, std::string>> cases = {
        { md5a + " *IMAGE.DAT\nhello world\n", "Line 2 of the checksum list list.md5 is neither an MD5 nor a CRC32 checksum line." },
        { md5a.substr(0, 31) + " *IMAGE.DAT\n", "Line 1 of the checksum list list.md5 is neither" },
        { md5a + " *../IMAGE.DAT\n", "Line 1 of the checksum list list.md5 names \"../IMAGE.DAT\", which is not a file of the set's folder." },
        { md5a + " *sub/IMAGE.DAT\n", "names \"sub/IMAGE.DAT\"" },
        { "1a2b3c4d ..\n", "names \"..\"" },
        { md5a + " *.\n", "names \".\"" },
        { md5a + " */etc/passwd\n", "names \"/etc/passwd\"" },
        { md5a + " *sub\\IMAGE.DAT\n", "names \"sub\\IMAGE.DAT\"" },
        { md5a + " *\r\n", "Line 1 of the checksum list list.md5 is neither" },
        { std::string(5000, 'a') + " *IMAGE.DAT\r\n", "Line 1 of the checksum list list.md5 is neither" },
        // A zero byte would cut the name short: the line still verified IMAGE.DAT.
        { md5a + " *IMAGE.DAT" + std::string(1, '\0') + "junk\n", "Line 1 of the checksum list list.md5 holds a zero byte" },
        { md5a + " *IMAGE\x1b[2J.DAT\n", "names \"IMAGE\\x1B[2J.DAT\"" },
    };
    // EXPECT rather than ASSERT, so one failing case does not hide the rest.
    for (auto& [text, message] : cases)
    {
        const auto r = parse(text);
        EXPECT_FALSE(r.ok) << text;
        EXPECT_TRUE(r.error.contains(message)) << r.error;
    }
}

TEST(ChecksumList, AListOfAMillionLinesIsRefusedAtOnce)
{
    const auto folder = TestEnvironment::freshFolder("md5-million");
    const auto list = folder.getChildFile("huge.md5");
    {
        // A million lines of 45 bytes each (32 digits, " *", "IMAGE.DAT", CR LF) make 45000000
        // bytes, the size the expected message quotes.
        juce::FileOutputStream out(list);
        std::string block;
        for (int i = 0; i < 10000; ++i)
            block += md5a + " *IMAGE.DAT\r\n";
        for (int i = 0; i < 100; ++i)
            out.write(block.data(), block.size());
    }
    const auto started = juce::Time::getMillisecondCounter();
    const auto r = ChecksumList::read(list);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.entries.empty());
    EXPECT_EQ(r.error, "The checksum list huge.md5 is 45000000 bytes long, too long for the list of a DDP image set (at most 262144 bytes).");
    // The two-second bound shows read() refuses on the file's size alone, without loading it.
    EXPECT_LT(juce::Time::getMillisecondCounter() - started, 2000u);   // not read, only measured

    // Within the size bound, more than a thousand lines are refused as well.
    std::string many;
    // Each line is at most 15 bytes, about 15 KB in all, far under the size bound, so the refusal
    // can only come from the line count.
    for (int i = 0; i < 1001; ++i)
        many += "1a2b3c4d F" + std::to_string(i) + "\n";
    const auto m = parse(many);
    EXPECT_FALSE(m.ok);
    EXPECT_EQ(m.error, "The checksum list list.md5 names more than 1000 files, far more than a DDP image set holds.");

    // The verifier refuses the set with that message.
    const auto v = DDPSetVerifier::verify(folder);
    EXPECT_EQ(v.outcome, DDPSetVerifier::Outcome::listError);
    EXPECT_TRUE(v.refusesSet());
}

TEST(DDPSetVerifier, MD5AndCRC32ListsAreCheckedInOnePass)
{
    ForeignDDPSet s("verify-both");
    s.simpleTracks(2, 200);
    s.write();
    s.md5sumList("MD5-Checksum.md5", { "DDPID", "DDPMS", "PQDESCR", "IMAGE.DAT" }, true);
    // A CRC32 list by zlib of python, "name crc", under an upper-case name.
    juce::ChildProcess p;
    // Python writes the CRC in upper-case hex, name first, into SET.SFV, so this also checks that
    // an upper-case list name and upper-case CRC digits are picked up.
    ASSERT_TRUE(p.start(juce::StringArray { "python3", "-c",
        "import sys,zlib,os; os.chdir(sys.argv[1]); "
        "open('SET.SFV','w').write(''.join('%s %08X\\n' % (n, zlib.crc32(open(n,'rb').read())) for n in ['IMAGE.DAT','DDPMS']))",
        s.folder.getFullPathName() }));
    p.readAllProcessOutput();
    ASSERT_EQ(p.getExitCode(), 0u);

    DDPSetVerifier::Progress progress;
    auto r = DDPSetVerifier::verify(s.folder, { "DDPID", "DDPMS", "PQDESCR", "IMAGE.DAT" }, &progress);
    EXPECT_EQ(r.outcome, DDPSetVerifier::Outcome::sound) << r.describe();
    EXPECT_EQ(r.listNames, juce::StringArray({ "MD5-Checksum.md5", "SET.SFV" }));
    EXPECT_EQ(r.files.size(), 4u);
    // Each file was read once, though two lists name it.
    const auto bytes = s.folder.getChildFile("IMAGE.DAT").getSize() + 128 + 256 + s.folder.getChildFile("PQDESCR").getSize();
    // bytesDone equal to bytesTotal shows the pass ran to the end.
    EXPECT_EQ(progress.bytesDone.load(), bytes);
    EXPECT_EQ(progress.bytesTotal.load(), bytes);

    // A CRC that differs is a mismatch naming the list.
    {
        juce::FileOutputStream o(s.folder.getChildFile("DDPMS"));
        // One byte changed inside DDPMS breaks both its MD5 and its CRC32, yet badFiles names it
        // only once.
        o.setPosition(130);
        o.writeByte('X');
    }
    r = DDPSetVerifier::verify(s.folder, { "DDPID", "DDPMS", "PQDESCR", "IMAGE.DAT" });
    EXPECT_EQ(r.outcome, DDPSetVerifier::Outcome::damaged);
    EXPECT_EQ(r.badFiles(), juce::StringArray { "DDPMS" });
}

TEST(DDPSetVerifier, MissingFilesFifosAndAStopAreReportedWithoutAHang)
{
    ForeignDDPSet s("verify-fifo");
    s.simpleTracks(2, 200);
    s.write();
    s.md5sumList("list.md5", { "DDPID", "DDPMS", "PQDESCR", "IMAGE.DAT" });
    auto text = s.folder.getChildFile("list.md5").loadFileAsString();
    // Neither appended name can be read, so their digest never matters: GONE.BIN does not exist
    // and PIPE becomes a fifo below.
    text << md5a << "  GONE.BIN\n" << md5a << "  PIPE\n";
    s.folder.getChildFile("list.md5").replaceWithText(text);
    // Opening a fifo for reading blocks until a writer appears, so the verifier must report it as
    // not a regular file rather than read it.
    ASSERT_EQ(::mkfifo(s.folder.getChildFile("PIPE").getFullPathName().toRawUTF8(), 0600), 0);

    // With no expected names, only the files the lists name are checked.
    auto r = DDPSetVerifier::verify(s.folder, {});
    EXPECT_EQ(r.outcome, DDPSetVerifier::Outcome::damaged);
    EXPECT_EQ(r.badFiles(), juce::StringArray({ "GONE.BIN", "PIPE" }));
    EXPECT_TRUE(r.describe().contains("PIPE: not a regular file")) << r.describe();

    DDPSetVerifier::Progress stop;
    // The stop is requested before the call starts, so the verifier reports stopped rather than
    // the damage it would otherwise find.
    stop.stopRequested = true;
    r = DDPSetVerifier::verify(s.folder, {}, &stop);
    EXPECT_EQ(r.outcome, DDPSetVerifier::Outcome::stopped);
}

// A listed name is a file of the set's folder, character for character: "~"
// and "~root" are not home folders.
TEST(DDPSetVerifier, NamesStayInsideTheFolder)
{
    const auto folder = TestEnvironment::freshFolder("verify-tilde");
    folder.getChildFile("a b.bin").replaceWithText("hello");
    const auto digest = juce::MD5(juce::String("hello").toUTF8()).toHexString();
    // All three lines carry the MD5 of "hello"; only "a b.bin" exists, so its space is kept as
    // part of the name.
    folder.getChildFile("list.md5").replaceWithText(digest + " *a b.bin\r\n" + digest + " *~\r\n" + digest + " *~root\r\n");
    auto r = DDPSetVerifier::verify(folder);
    EXPECT_EQ(r.outcome, DDPSetVerifier::Outcome::damaged);
    EXPECT_EQ(r.badFiles(), juce::StringArray({ "~", "~root" }));
    EXPECT_TRUE(r.describe().contains("~: missing (named in list.md5)")) << r.describe();

    // Once they are there, they are the folder's files.
    DDPSetFolder::childOf(folder, "~").replaceWithText("hello");
    DDPSetFolder::childOf(folder, "~root").replaceWithText("hello");
    r = DDPSetVerifier::verify(folder);
    EXPECT_EQ(r.outcome, DDPSetVerifier::Outcome::sound) << r.describe();
}
