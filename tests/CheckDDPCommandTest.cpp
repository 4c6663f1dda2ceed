// plindor --check-ddp and --help: the real program, without a display.
#include <gtest/gtest.h>

#include "support/ForeignDDPSet.h"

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

    // The entry lines agree with python's reading of the PQ descriptor.
    const auto expected = pqLinesOfPython(s.folder.getChildFile("PQDESCR"));
    ASSERT_EQ(expected.size(), 8);   // 7 entries and the lead-out
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(lines[i + 1].startsWith(expected[i] + "\t")) << lines[i + 1] << " / " << expected[i];
    EXPECT_EQ(lines[2], "01\t01\t00:02:00\t00:04:00\t\t\t");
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
