#include <gtest/gtest.h>

#include "app/RunKey.h"
#include "model/CDItem.h"
#include "model/ControlFileCipher.h"
#include "model/DDPWriter.h"
#include "model/DiscTiming.h"
#include "support/ProjectRows.h"
#include "support/TestEnvironment.h"

namespace
{
struct Run
{
    int status = -1;
    juce::String out, err;
};

// The real program, with no display.
Run plindor(const juce::StringArray& arguments, const juce::File& folder)
{
    juce::StringArray command { "env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY",
                                juce::String(PLINDOR_BINARY_DIR) + "/plindor" };
    command.addArray(arguments);
    const auto out = folder.getChildFile("cli.out"), err = folder.getChildFile("cli.err");
    juce::String line;
    for (auto& a : command)
        line << a.quoted('\'') << " ";
    line << "> " << out.getFullPathName().quoted('\'') << " 2> " << err.getFullPathName().quoted('\'');
    juce::ChildProcess p;
    Run r;
    if (! p.start(juce::StringArray { "bash", "-c", line }) || ! p.waitForProcessToFinish(120000))
    {
        ADD_FAILURE() << "cannot run " << line;
        return r;
    }
    r.status = (int) p.getExitCode();
    r.out = out.loadFileAsString();
    r.err = err.loadFileAsString();
    return r;
}

// A set as a studio delivers it: the program's own set with its control
// files in plain text (the MD5 list holds the digests of the plain text).
juce::File plainSet(const juce::File& folder)
{
    CDItem cd;
    cd.discTitle = "Studio Album";
    cd.mcn = "4006381333931";
    ProjectRows::append(cd, 1, 1, 400)->title = "First";
    ProjectRows::append(cd, 2, 0, 100);
    auto second = ProjectRows::append(cd, 2, 1, 400);
    second->title = "Second";
    second->isrc = "GBAYE6700012";
    ProjectRows::append(cd, 2, 2, 300);
    DiscTiming::renumberItems(cd);
    auto cipher = RunKey::makeCipher("0123abcd");
    const auto set = folder.getChildFile("set");
    DDPWriter writer(cd, set, true, *cipher);
    EXPECT_TRUE(writer.write()) << writer.errorText;
    for (auto name : { "DDPID", "DDPMS", "PQDESCR" })
    {
        juce::MemoryBlock plain;
        EXPECT_TRUE(ControlFileCipher::readPlain(*cipher, set.getChildFile(name), plain));
        EXPECT_TRUE(set.getChildFile(name).replaceWithData(plain.getData(), plain.getSize()));
    }
    return set;
}
}

TEST(PQSheetCommand, WritesTheSheetOfASoundSetAndRefusesADamagedOne)
{
    const auto folder = TestEnvironment::freshFolder("pq-cli");
    const auto set = plainSet(folder);
    const auto pdf = folder.getChildFile("sheet.pdf");

    auto r = plindor({ "--pq-sheet", set.getFullPathName(), pdf.getFullPathName() }, folder);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.trim(), pdf.getFullPathName() + "\t1 page");
    juce::ChildProcess text;
    ASSERT_TRUE(text.start(juce::StringArray { "pdftotext", "-layout", pdf.getFullPathName(), "-" }));
    const auto sheet = text.readAllProcessOutput();
    for (auto s : { "Studio Album", "4006381333931", "First", "Second", "GBAYE6700012", "IMAGE.DAT", "LUFS" })
        EXPECT_TRUE(sheet.contains(s)) << s << "\n" << sheet;
    // The entries of --check-ddp: track 2's index 0 and 2 among them.
    auto check = plindor({ "--check-ddp", set.getFullPathName() }, folder);
    EXPECT_EQ(check.status, 0) << check.err;
    juce::StringArray lines;
    lines.addLines(check.out);
    for (auto& l : lines)
    {
        juce::StringArray f;
        f.addTokens(l, "\t", "");
        if (f.size() < 4 || f[0] == "track" || ! f[0].containsOnly("0123456789"))
            continue;
        bool shown = false;
        juce::StringArray sheetLines;
        sheetLines.addLines(sheet);
        for (auto& s : sheetLines)
            shown = shown || (s.contains(f[2]) && s.trim().startsWith(f[0].paddedLeft('0', 2)));
        EXPECT_TRUE(shown) << l;
    }

    // Usage errors, and --help names the mode.
    EXPECT_EQ(plindor({ "--pq-sheet", set.getFullPathName() }, folder).status, 2);
    const auto help = plindor({ "--help" }, folder);
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.contains("--pq-sheet <ddp-folder> <file.pdf>")) << help.out;

    // A PDF that cannot be written: 1, the reason, no file.
    const auto nowhere = folder.getChildFile("missing/sheet.pdf");
    r = plindor({ "--pq-sheet", set.getFullPathName(), nowhere.getFullPathName() }, folder);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("The PQ sheet could not be written to")) << r.err;
    EXPECT_FALSE(nowhere.exists());

    // One byte changed in the image: refused, naming the file; no sheet.
    {
        juce::FileOutputStream image(set.getChildFile("IMAGE.DAT"));
        ASSERT_TRUE(image.openedOk());
        image.setPosition(1000);
        image.writeByte(0x55);
    }
    const auto damaged = folder.getChildFile("damaged.pdf");
    r = plindor({ "--pq-sheet", set.getFullPathName(), damaged.getFullPathName() }, folder);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("IMAGE.DAT")) << r.err;
    EXPECT_FALSE(damaged.exists());

    // Not a folder.
    r = plindor({ "--pq-sheet", folder.getChildFile("none").getFullPathName(), damaged.getFullPathName() }, folder);
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(damaged.exists());
}

// The libraries of the reports (libebur128, cairo, Pango and what they pull
// in) are loaded with the report module when a sheet is made, not when the
// program starts: a start that makes none does not pay for them. The
// loader's own list of what the program needs at start shows none of them,
// and the module beside it names them.
TEST(PQSheetCommand, TheReportLibrariesAreLoadedOnlyWithTheReportModule)
{
    auto loadedBy = [](const juce::File& file) {
        juce::ChildProcess ldd;
        EXPECT_TRUE(ldd.start(juce::StringArray { "ldd", file.getFullPathName() }));
        const auto out = ldd.readAllProcessOutput();
        ldd.waitForProcessToFinish(10000);
        return out;
    };
    const auto program = juce::File(PLINDOR_BINARY_DIR).getChildFile("plindor");
    const auto module = juce::File(PLINDOR_BINARY_DIR).getChildFile("plindor-report.so");
    ASSERT_TRUE(module.existsAsFile());
    const auto atStart = loadedBy(program), withModule = loadedBy(module);
    for (auto library : { "libebur128", "libcairo", "libpango" })
    {
        EXPECT_FALSE(atStart.contains(library)) << library << "\n" << atStart;
        EXPECT_TRUE(withModule.contains(library)) << library << "\n" << withModule;
    }
}
