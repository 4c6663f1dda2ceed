// plindor --check-ddp and --help: the real program, without a display.
#include <gtest/gtest.h>

#include <juce_cryptography/juce_cryptography.h>

#include "app/DDPOpenCommand.h"
#include "app/DiscValidator.h"
#include "model/CDItem.h"
#include "model/DDPSetFolder.h"
#include "model/DDPSetLoader.h"
#include "support/ForeignDDPSet.h"
#include "support/RecordingPrompter.h"

namespace
{
struct Run
{
    int exitCode = -1;
    juce::String out, err;
};

// Runs the program with DISPLAY unset; standard error goes to a file.
Run runProgram(const juce::StringArray& arguments)
{
    const auto errFile = juce::File::createTempFile(".err");
    juce::StringArray args { "/bin/sh", "-c", "unset DISPLAY; exec \"$0\" \"$@\" 2>\"" + errFile.getFullPathName() + "\"",
                             juce::String(PLINDOR_BINARY_DIR) + "/plindor" };
    args.addArray(arguments);
    juce::ChildProcess p;
    Run r;
    if (! p.start(args, juce::ChildProcess::wantStdOut))
        return r;
    r.out = p.readAllProcessOutput();
    p.waitForProcessToFinish(60000);
    r.exitCode = (int) p.getExitCode();
    r.err = errFile.loadFileAsString();
    errFile.deleteFile();
    return r;
}

// The PQ entries of a plain PQ descriptor, decoded by python, as the lines
// the command prints (track, index, start, length, isrc).
juce::StringArray pqLinesOfPython(const juce::File& pq)
{
    const char* script = R"PY(
import sys
d = open(sys.argv[1], 'rb').read()
recs = [d[i:i+64] for i in range(0, len(d), 64)]
def t(r): return (int(r[10:12]) * 60 + int(r[12:14])) * 75 + int(r[14:16])
def s(f): return '%02d:%02d:%02d' % (f // 4500, f % 4500 // 75, f % 75)
lo = next(i for i, r in enumerate(recs) if r[4:6] == b'AA')
es = [r for r in recs[:lo] if r[4:8] != b'0000']
for i, r in enumerate(es):
    end = t(es[i + 1]) if i + 1 < len(es) else t(recs[lo])
    print('\t'.join([r[4:6].decode(), r[6:8].decode(), s(t(r)), s(end - t(r)), r[20:32].decode().strip()]))
print('leadout\t' + s(t(recs[lo])))
)PY";
    juce::ChildProcess p;
    p.start(juce::StringArray { "python3", "-c", script, pq.getFullPathName() });
    return juce::StringArray::fromLines(p.readAllProcessOutput().trimEnd());
}
}

TEST(CheckDDPCommand, ASoundSetPrintsItsEntriesAndChecksums)
{
    ForeignDDPSet s("check-ddp-sound");
    s.simpleTracks(3, 300);
    s.tracks[1].isrc = "DEA123400002";
    s.tracks[2].indexFrames.push_back(1200);
    s.mcnInPQ = "4006381333931";
    s.write();
    s.md5sumList("MD5-Checksum.md5", { "DDPID", "DDPMS", "PQDESCR", "IMAGE.DAT" }, true);

    const auto r = runProgram({ "--check-ddp", s.folder.getFullPathName() });
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.err.isEmpty()) << r.err;
    auto lines = juce::StringArray::fromLines(r.out.trimEnd());
    ASSERT_GE(lines.size(), 1);
    EXPECT_EQ(lines[0], "track\tindex\tstart\tlength\tisrc\ttitle\tperformer");

    // The entry lines agree with python's reading of the PQ descriptor
    // (track, index, start, length); a track's ISRC, which the set gives on
    // each of its entries, stands on its first entry only.
    const auto expected = pqLinesOfPython(s.folder.getChildFile("PQDESCR"));
    ASSERT_EQ(expected.size(), 8);   // 7 entries and the lead-out
    auto columns = [](const juce::String& line, int from, int count) {
        juce::StringArray f;
        f.addTokens(line, "\t", "");
        f.removeRange(0, from);
        f.removeRange(count, f.size());
        return f.joinIntoString("\t");
    };
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(columns(lines[i + 1], 0, 4), columns(expected[i], 0, 4)) << lines[i + 1] << " / " << expected[i];
    EXPECT_EQ(columns(expected[2], 4, 1), "DEA123400002");
    EXPECT_EQ(columns(expected[3], 4, 1), "DEA123400002");
    EXPECT_EQ(lines[2], "01\t01\t00:02:00\t00:04:00\t\t\t");
    EXPECT_EQ(lines[3], "02\t00\t00:06:00\t00:02:00\tDEA123400002\t\t");
    EXPECT_EQ(lines[4], "02\t01\t00:08:00\t00:04:00\t\t\t");
    EXPECT_EQ(lines[8], "mcn\t4006381333931");
    EXPECT_EQ(lines[9], expected[7]);
    EXPECT_EQ(lines[9], "leadout\t00:18:00");
    EXPECT_EQ(lines[10], "checksum\tOK\tDDPID");
    EXPECT_EQ(lines[13], "checksum\tOK\tIMAGE.DAT");
    EXPECT_EQ(lines.size(), 14);
}

TEST(CheckDDPCommand, DamagedRefusedAndWrongCallsGiveTheirStatus)
{
    ForeignDDPSet s("check-ddp-damaged");
    s.simpleTracks(2, 200);
    s.write();
    s.md5sumList("MD5-Checksum.md5", { "DDPID", "DDPMS", "PQDESCR", "IMAGE.DAT" }, true);
    {
        juce::FileOutputStream o(s.folder.getChildFile("IMAGE.DAT"));
        o.setPosition(1000);
        o.writeByte(1);
    }
    auto r = runProgram({ "--check-ddp", s.folder.getFullPathName() });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.contains("checksum\tMISMATCH\tIMAGE.DAT\n")) << r.out;
    EXPECT_TRUE(r.out.contains("leadout\t00:09:25\n")) << r.out;
    EXPECT_TRUE(r.err.contains("IMAGE.DAT: MD5 differs from MD5-Checksum.md5")) << r.err;

    // No list: the set is sound, every file unlisted, the sentence on stderr.
    s.folder.getChildFile("MD5-Checksum.md5").deleteFile();
    s.write();
    r = runProgram({ "--check-ddp", s.folder.getFullPathName() });
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.out.contains("checksum\tUNLISTED\tIMAGE.DAT\n")) << r.out;
    EXPECT_TRUE(r.err.contains("This DDP image set has no checksum list, so it cannot be verified.")) << r.err;

    // Refused: a DVD set.
    s.medium = "DV";
    s.write();
    r = runProgram({ "--check-ddp", s.folder.getFullPathName() });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("This is the DDP image set of a DVD, not of an audio CD.")) << r.err;

    r = runProgram({ "--check-ddp", s.folder.getChildFile("nothing").getFullPathName() });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("is not a folder")) << r.err;

    for (auto args : { juce::StringArray { "--check-ddp" }, juce::StringArray { "--check-ddp", "a", "b" },
                       juce::StringArray { "--no-such-mode" } })
    {
        r = runProgram(args);
        EXPECT_EQ(r.exitCode, 2) << args.joinIntoString(" ");
        EXPECT_TRUE(r.err.contains("Usage: plindor")) << r.err;
    }
    r = runProgram({ "--help" });
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.contains("plindor --check-ddp <folder>")) << r.out;
}

// Twelve zeros are no ISRC; any other code that is not CCXXXYYNNNNN opens as
// it stands, is named in the box of what was found and on standard error,
// and the validator asks about it at Step 2 and Step 3. The same in every
// path that reads a set: the loader (the window's project), the window's
// box, --check-ddp and --pq-sheet.
TEST(CheckDDPCommand, AnISRCOfZerosIsNoneAndAMalformedOneOpensInEveryReaderPath)
{
    const struct
    {
        const char* given;
        const char* kept;
        bool odd;
    } cases[] = {
        { "000000000000", "", false },
        { "dea123400002", "dea123400002", true },    // lower case
        { "DEA12340002", "DEA12340002", true },      // 11 characters
        { "DE-A12-34002", "DE-A12-34002", true },    // outside the code's alphabet
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.given);
        ForeignDDPSet s("check-ddp-isrc");
        s.simpleTracks(3, 300);
        s.tracks[1].isrc = c.given;
        s.write();
        s.md5sumList("MD5-Checksum.md5", { "DDPID", "DDPMS", "PQDESCR", "IMAGE.DAT" }, true);
        const juce::String note = juce::String("Track 2 has the ISRC \"") + c.kept + "\", which is not in the form CCXXXYYNNNNN";

        // The loader and the window.
        CDItem cd;
        const auto o = DDPSetLoader::load(s.folder, cd);
        ASSERT_TRUE(o.ok) << o.error;
        EXPECT_EQ(cd.getISRC(2), c.kept);
        EXPECT_EQ(o.summary.oddISRCs.size(), c.odd ? 1u : 0u);
        EXPECT_EQ(DDPOpenCommand::summaryText(o).contains(note), c.odd) << DDPOpenCommand::summaryText(o);

        // The validator at Step 2 and Step 3.
        {
            RecordingPrompter prompter;
            if (c.odd)
                prompter.answer("Yes");
            DiscValidator validator(cd);
            EXPECT_EQ(validator.check(), c.odd ? 2 : 1);
            ASSERT_EQ(prompter.shown.size(), c.odd ? 1u : 0u);
            if (c.odd)
                EXPECT_TRUE(prompter.shown[0].message.startsWith("Track 2 has an ISRC code with an invalid format."))
                    << prompter.shown[0].message;
        }

        // --check-ddp: the code on track 2's first entry, the note on standard error.
        auto r = runProgram({ "--check-ddp", s.folder.getFullPathName() });
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(r.out.contains("\n02\t00\t00:06:00\t00:02:00\t" + juce::String(c.kept) + "\t\t\n")) << r.out;
        EXPECT_TRUE(r.out.contains("\n02\t01\t00:08:00\t00:04:00\t\t\t\n")) << r.out;
        EXPECT_EQ(r.err.contains("warning: " + note), c.odd) << r.err;

        // --pq-sheet: the sheet of the same project.
        const auto pdf = s.folder.getSiblingFile("isrc-sheet.pdf");
        r = runProgram({ "--pq-sheet", s.folder.getFullPathName(), pdf.getFullPathName() });
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err.contains("warning: " + note), c.odd) << r.err;
        juce::ChildProcess text;
        ASSERT_TRUE(text.start(juce::StringArray { "pdftotext", "-layout", pdf.getFullPathName(), "-" }));
        const auto sheet = text.readAllProcessOutput();
        EXPECT_FALSE(sheet.contains("000000000000")) << sheet;
        if (c.odd)
            EXPECT_TRUE(sheet.contains(c.kept)) << sheet;
    }
}

// Control characters of a set's names and codes go out escaped: standard
// output and standard error hold no byte below 0x20 but tabs and line ends,
// and no C1 control either.
TEST(CheckDDPCommand, ControlCharactersOfTheSetArePrintedEscaped)
{
    ForeignDDPSet s("check-ddp-control");
    s.simpleTracks(2, 300);
    s.tracks[1].isrc = "DEA12\a340002";
    s.write();
    // A listed file whose name holds U+009B (the 8-bit CSI): the list gives it in ISO 8859-1.
    const juce::String c1Name = juce::String("notes") + juce::String::charToString(0x9b) + "[31m.txt";
    DDPSetFolder::childOf(s.folder, c1Name).replaceWithText("notes");
    s.md5sumList("MD5-Checksum.md5", { "DDPID", "DDPMS", "PQDESCR", "IMAGE.DAT" }, true);
    {
        const auto md5 = juce::MD5(juce::String("notes").toUTF8()).toHexString().toStdString();
        juce::FileOutputStream list(s.folder.getChildFile("MD5-Checksum.md5"));
        const std::string line = md5 + " *notes\x9b[31m.txt\r\n";
        list.write(line.data(), line.size());
    }
    // And one no list names, with ESC and CR.
    s.writeFile("more\x1b[31m\r.txt", "unlisted");

    auto clean = [](const juce::String& text) {
        for (auto ch : text)
            if ((ch < 0x20 && ch != '\t' && ch != '\n') || (ch >= 0x7f && ch <= 0x9f))
                return false;
        return true;
    };
    auto r = runProgram({ "--check-ddp", s.folder.getFullPathName() });
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.out.contains("\tDEA12\\x07340002\t")) << r.out;
    EXPECT_TRUE(r.out.contains("checksum\tOK\tnotes\\x9B[31m.txt\n")) << r.out;
    EXPECT_TRUE(r.err.contains("\"DEA12\\x07340002\"")) << r.err;
    EXPECT_TRUE(clean(r.out) && clean(r.err)) << r.out << r.err;

    // A refused set lists every file of its folder: the unlisted one escaped too.
    s.level = "DDP 9.99";
    s.writeFile(s.idName, s.idText());
    r = runProgram({ "--check-ddp", s.folder.getFullPathName() });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.contains("checksum\tUNLISTED\tmore\\x1B[31m\\x0D.txt\n")) << r.out;
    EXPECT_TRUE(clean(r.out) && clean(r.err)) << r.out << r.err;
}
