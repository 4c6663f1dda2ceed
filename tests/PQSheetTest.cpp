/*
 * Tests that build the PQ sheet of a disc and check the PDF it becomes. build() lays out a
 * project's rows, and finish() writes them as the program's DDP set and imports that set back into
 * a second CDItem. PQSheet::fromProject turns the imported project and the set folder into
 * entries, file digests and text blocks, and PQSheetWriter::write renders them. The PDF is then
 * read back with command-line PDF tools (pdftotext, pdfinfo, pdffonts, pdftoppm) and compared line
 * by line, with tableShows() matching one table row per entry.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/RunKey.h"
#include "model/CDItem.h"
#include "model/DDPSetSummary.h"
#include "model/DDPWriter.h"
#include "model/DiscTiming.h"
#include "report/PQSheet.h"
#include "report/PQSheetWriter.h"
#include "support/ProjectRows.h"
#include "support/RecordingPrompter.h"
#include "support/TestEnvironment.h"

namespace
{
// The string literal and the version macro join at compile time; the sheet must print this exact
// text (checked with text.contains(program)).
const juce::String program = "Zelvo Plindor " PLINDOR_VERSION;

// Runs a reading tool and returns its standard output.
juce::String run(const juce::StringArray& command)
{
    juce::ChildProcess p;
    // Only standard output is captured, so a tool's warnings never get mixed into the text that
    // the tests split into words.
    if (! p.start(command, juce::ChildProcess::wantStdOut))
    {
        ADD_FAILURE() << "cannot run " << command[0];
        return {};
    }
    const auto out = p.readAllProcessOutput();
    // The output is read before the wait, and the exit code is checked so that a tool which fails
    // makes the test fail too, instead of silently giving empty text.
    p.waitForProcessToFinish(60000);
    EXPECT_EQ(p.getExitCode(), 0u) << command.joinIntoString(" ");
    return out;
}

// A page of 0 extracts the whole document, and a positive page limits the extraction to that one
// page. -layout keeps each table row on one line, and UTF-8 output lets accented titles compare
// with juce strings.
juce::String pdfText(const juce::File& pdf, int page = 0)
{
    juce::StringArray command { "pdftotext", "-layout", "-enc", "UTF-8" };
    if (page > 0)
        command.addArray({ "-f", juce::String(page), "-l", juce::String(page) });
    command.addArray({ pdf.getFullPathName(), "-" });
    return run(command);
}

// Returns 0 when no "Pages:" line is found, for example when pdfinfo fails; the EXPECT_GE on
// minPages then fails.
int pdfPages(const juce::File& pdf)
{
    const auto info = run({ "pdfinfo", pdf.getFullPathName() });
    juce::StringArray lines;
    lines.addLines(info);
    for (auto& l : lines)
        if (l.startsWith("Pages:"))
            return l.fromFirstOccurrenceOf(":", false, false).trim().getIntValue();
    return 0;
}

// Page 1 as a picture, for a person to look at.
void renderFirstPage(const juce::File& pdf, const juce::String& name)
{
    const auto folder = juce::File(PLINDOR_BINARY_DIR).getChildFile("test-artifacts/pqsheet");
    folder.createDirectory();
    // -singlefile writes name.png with no page suffix, which is the exact file checked on the next
    // line.
    run({ "pdftoppm", "-png", "-r", "100", "-f", "1", "-l", "1", "-singlefile", pdf.getFullPathName(),
          folder.getChildFile(name).getFullPathName() });
    EXPECT_TRUE(folder.getChildFile(name + ".png").existsAsFile());
}

// Splitting on single blanks and dropping the empty tokens collapses the runs of padding that
// -layout puts between columns.
juce::StringArray words(const juce::String& line)
{
    juce::StringArray w;
    w.addTokens(line, " ", "");
    w.removeEmptyStrings();
    return w;
}

// The line of the table that shows the entry: track, index, start, length
// (and pause on a track's first row), then the ISRC and the title.
bool tableShows(const juce::StringArray& lines, const PQSheet::Entry& e, bool marked)
{
    // Builds the row's leading words in order. Track 2, index 1, with an ISRC, gives "02 01
    // <start> <length> <pause> DEA122600002"; a marked track gets "!" right after its number.
    juce::StringArray expected { juce::String(e.track).paddedLeft('0', 2) };
    if (marked)
        expected.add("!");
    expected.addArray({ juce::String(e.index).paddedLeft('0', 2), e.start.toString(), e.length.toString() });
    if (e.startsTrack)
        expected.add(e.pause.toString());
    if (e.isrc.isNotEmpty())
        expected.add(e.isrc);
    for (const auto& line : lines)
    {
        const auto w = words(line);
        bool match = w.size() >= expected.size();
        for (int i = 0; match && i < expected.size(); ++i)
            match = w[i] == expected[i];
        // Any words after the expected ones are allowed. The title is checked as a substring
        // because titles contain blanks, and only on a track's first row.
        if (match && (! e.startsTrack || e.title.isEmpty() || line.contains(e.title)))
            return true;
    }
    return false;
}

// Tests fill this positionally: {title, performer, mcn, tracks, indexPoints, latin1, overTrack}.
struct Disc
{
    juce::String title, performer, mcn;
    int tracks = 3;
    // Counts index 1 and up; index 0 rows come from the pause added before every track after the
    // first.
    int indexPoints = 1;       // per track
    // Uses accented titles and performers whose characters all fit ISO 8859-1.
    bool latin1 = false;
    // Makes the PDF test raise the levels of two tracks above the limit and expect the overs
    // warning.
    bool overTrack = false;
};

// Rows of a disc: a pause before every track after the first, the track's
// index points, ISRCs and texts.
void build(CDItem& cd, const Disc& d)
{
    cd.discTitle = d.title;
    cd.discPerformer = d.performer;
    cd.mcn = d.mcn;
    for (int t = 1; t <= d.tracks; ++t)
    {
        // The pause of track t lasts 75 + t frames, so track 2's pause is 77, as the first test
        // expects.
        if (t > 1)
            ProjectRows::append(cd, t, 0, 75 + t);
        for (int x = 1; x <= d.indexPoints; ++x)
        {
            // Index 1 lasts 300 + t frames and later index points 10 + x, so no two tracks have
            // the same layout.
            auto r = ProjectRows::append(cd, t, x, x == 1 ? 300 + t : 10 + x);
            if (x == 1)
            {
                // Track 3 gets "DEA12" + "26" + "00003" = "DEA122600003", a 12-character ISRC.
                r->isrc = "DEA12" + juce::String(26).paddedLeft('0', 2) + juce::String(t).paddedLeft('0', 5);
                r->title = d.latin1 ? juce::String(juce::CharPointer_UTF8("Caf\xc3\xa9 M\xc3\xbcller ")) + juce::String(t)
                                    : "Song number " + juce::String(t);
                r->performer = d.latin1 ? juce::String(juce::CharPointer_UTF8("\xc3\x86r\xc3\xb8 Stra\xc3\x9f" "e"))
                                        : "Band " + juce::String(t);
                // Only track 2 carries songwriter, composer, arranger and message, so a test can
                // tell its row apart.
                if (t == 2)
                {
                    r->songwriter = "Writer Two";
                    r->composer = "Composer Two";
                    r->arranger = "Arranger Two";
                    r->message = "A message";
                }
            }
        }
    }
    DiscTiming::renumberItems(cd);
}

// Writes the project as the program's DDP set and reads it back, as a
// finish does.
bool finish(CDItem& cd, const juce::File& folder, CDItem& back)
{
    // One fixed key both writes the set and decrypts its control files on import, so the round
    // trip needs no stored key.
    auto cipher = RunKey::makeCipher("0123abcd");
    DDPWriter writer(cd, folder, true, *cipher);
    if (! writer.write())
    {
        ADD_FAILURE() << writer.errorText;
        return false;
    }
    RecordingPrompter prompter;
    // Cleared first so that nothing from the caller's project survives into the imported one.
    back.reset();
    // Any message the import shows is recorded and printed on failure.
    const bool ok = back.importDDP(folder, cipher.get(), prompter);
    EXPECT_TRUE(ok) << prompter.messages().joinIntoString("|");
    return ok;
}
}

TEST(PQSheet, EntriesFollowThePQDescriptorOfTheSet)
{
    CDItem cd;
    build(cd, { "Album", "Artist", "4006381333931", 3, 2 });
    const auto folder = TestEnvironment::freshFolder("pq-set");
    CDItem back;
    ASSERT_TRUE(finish(cd, folder, back));

    // The sheet is built from the imported project, not the original, so it shows what the set
    // actually holds.
    const auto sheet = PQSheet::fromProject(back, folder, program);
    // Track 1: index 0 at 0 (2 s), 1, 2; tracks 2, 3: index 0, 1, 2.
    ASSERT_EQ(sheet.entries.size(), 9u);
    EXPECT_EQ(sheet.entries[0].track, 1);
    EXPECT_EQ(sheet.entries[0].index, 0);
    EXPECT_EQ(sheet.entries[0].start, CDDuration(0));
    // Track 1 gets an index 0 entry of 150 frames (2 s at 75 frames per second) even though
    // build() added no such row.
    EXPECT_EQ(sheet.entries[0].length, CDDuration(150));
    EXPECT_EQ(sheet.entries[1].start, CDDuration(150));
    EXPECT_EQ(sheet.entries[1].pause, CDDuration(150));
    // The pause sits on a track's index 1 row: entries[1] carries track 1's 150 and entries[4]
    // (track 2, index 1) carries 77.
    EXPECT_EQ(sheet.entries[4].pause, CDDuration(77));
    EXPECT_EQ(sheet.entries[4].title, "Song number 2");
    EXPECT_EQ(sheet.entries[4].composer, "Composer Two");
    EXPECT_EQ(sheet.trackCount, 3);
    EXPECT_EQ(sheet.leadOutStart, cd.leadOutItem->start);
    // Playing time leaves out the first 150-frame pause.
    EXPECT_EQ(sheet.playingTime, cd.leadOutItem->start - CDDuration(150));
    // The entries tile the disc without gaps: each one ends where the next begins, and the last
    // ends at the lead-out.
    for (size_t i = 0; i + 1 < sheet.entries.size(); ++i)
        EXPECT_EQ(sheet.entries[i].start + sheet.entries[i].length, sheet.entries[i + 1].start);
    EXPECT_EQ(sheet.entries.back().start + sheet.entries.back().length, sheet.leadOutStart);
    EXPECT_EQ(sheet.mcn, "4006381333931");

    // Every file of the set, with the MD5 of the list and its size on disk.
    EXPECT_EQ(sheet.checksumListName, "MD5-Checksum.md5");
    // (The list holds the digests of the control files' plain text.)
    const auto list = folder.getChildFile("MD5-Checksum.md5").loadFileAsString();
    // Files without a digest, such as the list itself, still have their size compared.
    int listed = 0;
    for (const auto& f : sheet.files)
    {
        const auto file = folder.getChildFile(f.name);
        EXPECT_EQ(f.size, file.getSize()) << f.name;
        if (f.md5.isNotEmpty())
        {
            ++listed;
            // A line of the list reads "<digest> *<name>" ended by CR LF.
            EXPECT_TRUE(list.contains(f.md5 + " *" + f.name + "\r\n")) << f.name;
        }
    }
    EXPECT_EQ(listed, 5);  // DDPID, DDPMS, PQDESCR, IMAGE.DAT, CDTEXT.BIN
    // For these two files the digest is that of the bytes on disk.
    for (auto name : { "IMAGE.DAT", "CDTEXT.BIN" })
        EXPECT_TRUE(list.contains(juce::MD5(folder.getChildFile(name)).toHexString() + " *" + name));
    ASSERT_EQ(sheet.textBlocks.size(), 1u);
    EXPECT_EQ(sheet.textBlocks[0].characterCode, "ISO 8859-1");
    EXPECT_EQ(sheet.textBlocks[0].language, DDPSetSummary::languageName(back.language));
}

TEST(PQSheet, ThePDFShowsEveryEntryOfTheDisc)
{
    struct Case
    {
        const char* name;
        Disc disc;
        bool roundTrip;   // through a written set
        int minPages;
    };
    // The 99-track case skips the set: its sheet gets no folder and so no file list, and its table
    // needs at least 8 pages.
    const Case cases[] = {
        { "few-tracks", { "Album of Three", "The Artist", "4006381333931", 3, 1 }, true, 1 },
        { "latin1", { juce::CharPointer_UTF8("\xc3\x89t\xc3\xa9 \xc3\xa0 Z\xc3\xbcrich"), juce::CharPointer_UTF8("Ni\xc3\xb1" "a"), {}, 4, 2, true }, true, 1 },
        { "no-mcn", { "", "", "", 2, 1 }, true, 1 },
        { "over", { "Loud", "Band", "4006381333931", 5, 1, false, true }, true, 1 },
        { "99-tracks", { "Ninety-nine", "Many", "036000291452", 99, 4 }, false, 8 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CDItem cd;
        build(cd, c.disc);
        const auto folder = TestEnvironment::freshFolder(juce::String("pq-") + c.name);
        CDItem back;
        if (c.roundTrip)
            ASSERT_TRUE(finish(cd, folder.getChildFile("set"), back));
        else
            back.copyFrom(cd);
        auto sheet = PQSheet::fromProject(back, c.roundTrip ? folder.getChildFile("set") : juce::File(), program);
        for (auto& l : sheet.trackLevels)
            l = { true, -14.2, 5.5, -1.3, -0.9, 0 };
        sheet.discLevels = { true, -14.0, 6.1, -1.3, -0.9, 0 };
        if (c.disc.overTrack)
        {
            // One track's true peak goes above 0 and another gets full-scale samples; both must be
            // marked, and the warning at the end appears only in this case.
            sheet.trackLevels[1].truePeakDBTP = 0.4;
            sheet.trackLevels[3].fullScaleSamples = 12;
        }

        // The file is named after the album title, so "Album of Three" writes "Album of Three
        // PQ.pdf".
        const auto pdf = folder.getChildFile(PQSheet::defaultFileName(sheet.albumTitle));
        juce::String error;
        ASSERT_TRUE(PQSheetWriter::write(sheet, pdf, error)) << error;
        renderFirstPage(pdf, c.name);

        const auto text = pdfText(pdf);
        juce::StringArray lines;
        lines.addLines(text);
        for (const auto& e : sheet.entries)
            EXPECT_TRUE(tableShows(lines, e, e.startsTrack && sheet.isTrackOver(e.track)))
                << "track " << e.track << " index " << e.index << " at " << e.start.toString();

        // The entries are those of the project the set was read into.
        int rows = 0;
        for (const auto& e : sheet.entries)
        {
            rows += 1;
            for (int p = 0; p <= back.items.size(); ++p)
                if (back.getItem(p)->track == e.track && back.getItem(p)->index == e.index)
                    EXPECT_EQ(e.isrc, back.getItem(p)->isrc);
            if (e.startsTrack)
                EXPECT_EQ(e.title, back.getTitle(e.track));
        }
        // When track 1 has no index 0 row the sheet adds one, so 3 tracks with 1 index point have
        // 5 rows and 6 entries.
        EXPECT_EQ(rows, back.items.size() + 1 - (back.items[0]->index == 0 ? 1 : 0));

        EXPECT_TRUE(text.contains("MCN/UPC")) << text;
        bool mcnShown = false;
        for (const auto& l : lines)
            if (l.contains("MCN/UPC"))
                mcnShown = words(l.fromFirstOccurrenceOf("MCN/UPC", false, false))[0]
                           == (c.disc.mcn.isEmpty() ? juce::String("none") : c.disc.mcn);
        EXPECT_TRUE(mcnShown);
        EXPECT_TRUE(text.contains("Lead-out start")) << text;
        EXPECT_TRUE(text.contains(sheet.leadOutStart.toString()));
        EXPECT_TRUE(text.contains(program));
        if (c.disc.title.isNotEmpty())
            EXPECT_TRUE(text.contains(c.disc.title));
        if (c.disc.performer.isNotEmpty())
            EXPECT_TRUE(text.contains(c.disc.performer));
        if (c.disc.latin1)
        {
            EXPECT_TRUE(text.contains(juce::CharPointer_UTF8("Caf\xc3\xa9 M\xc3\xbcller 3")));
            EXPECT_TRUE(text.contains(juce::CharPointer_UTF8("\xc3\x86r\xc3\xb8 Stra\xc3\x9f" "e")));
        }
        EXPECT_EQ(text.contains("inter-sample overs can distort on playback"), c.disc.overTrack);

        // Every page after the first that goes on with the table repeats its header.
        const int pages = pdfPages(pdf);
        EXPECT_GE(pages, c.minPages);
        // Every later page carries "Page p of n"; a page that goes on with the table must also
        // repeat the column headings.
        for (int p = 2; p <= pages; ++p)
        {
            const auto page = pdfText(pdf, p);
            if (page.contains("PQ entries (continued)"))
                EXPECT_TRUE(page.contains("Track") && page.contains("Index") && page.contains("Start")
                            && page.contains("Length") && page.contains("ISRC")) << "page " << p;
            EXPECT_TRUE(page.contains("Page " + juce::String(p) + " of " + juce::String(pages)));
        }
        // 99 tracks with 4 index points each cannot fit on page 1, so page 2 must continue the
        // table.
        if (c.disc.tracks == 99)
            EXPECT_TRUE(pdfText(pdf, 2).contains("PQ entries (continued)"));

        // The fonts are embedded.
        const auto fonts = run({ "pdffonts", pdf.getFullPathName() });
        juce::StringArray fontLines;
        fontLines.addLines(fonts);
        // pdffonts prints two header lines; each font row after them must hold a "yes", taken as
        // its embedded column.
        for (int i = 2; i < fontLines.size(); ++i)
            if (fontLines[i].trim().isNotEmpty())
                EXPECT_TRUE(words(fontLines[i]).contains("yes")) << fontLines[i];
    }
}

TEST(PQSheet, EachTrackShowsItsSourceAndWhatItsConversionLost)
{
    CDItem cd;
    build(cd, { "Mixed", "Band", {}, 3, 1 });
    const auto folder = TestEnvironment::freshFolder("pq-sources");
    CDItem back;
    ASSERT_TRUE(finish(cd, folder.getChildFile("set"), back));

    // The finished project: track 2 was a 96 kHz file whose conversion
    // clipped, track 3 a 48 kHz float file without losses; track 1 is not
    // known and reads as the image it plays.
    const auto source = [](int track, const char* name, double rate, int bits, bool floats, juce::int64 clipped) {
        // Every source is marked converted and stereo; only the rate, bits, float flag and clipped
        // count differ.
        TrackSource s;
        s.track = track;
        s.fileName = name;
        s.format.sampleRate = rate;
        s.format.bits = bits;
        s.format.floatingPoint = floats;
        s.format.channels = 2;
        s.converted = true;
        s.clippedSamples = clipped;
        return s;
    };
    back.trackSources = { source(2, "two.wav", 96000, 24, false, 1234), source(3, "three.wav", 48000, 32, true, 0) };
    auto sheet = PQSheet::fromProject(back, folder.getChildFile("set"), program);
    // Track 1 has no source record and is described from the image it plays.
    EXPECT_EQ(sheet.sourceOf(1).describe(), "44.1 kHz, 16-bit, stereo");
    EXPECT_EQ(sheet.sourceOf(2).describe(), "96 kHz, 24-bit, stereo, converted");
    EXPECT_FALSE(sheet.isTrackOver(1));
    EXPECT_TRUE(sheet.isTrackOver(2));   // no levels measured: the clipped samples alone
    EXPECT_FALSE(sheet.isTrackOver(3));
    EXPECT_TRUE(sheet.hasOvers());

    const auto pdf = folder.getChildFile("sources.pdf");
    juce::String error;
    ASSERT_TRUE(PQSheetWriter::write(sheet, pdf, error)) << error;
    renderFirstPage(pdf, "sources");
    const auto text = pdfText(pdf);
    juce::StringArray lines;
    lines.addLines(text);
    for (const auto& e : sheet.entries)
        EXPECT_TRUE(tableShows(lines, e, e.startsTrack && e.track == 2)) << "track " << e.track;
    EXPECT_TRUE(text.contains("44.1 kHz, 16-bit, stereo")) << text;
    // The clipped count is printed with a thousands separator: 1234 becomes "1,234".
    EXPECT_TRUE(text.contains("96 kHz, 24-bit, stereo, converted; 1,234 samples clipped")) << text;
    EXPECT_TRUE(text.contains("48 kHz, 32-bit floating point, stereo, converted")) << text;
    EXPECT_TRUE(text.contains("inter-sample overs can distort on playback"));
}

TEST(PQSheet, AFileThatCannotBeWrittenLeavesNothingBehind)
{
    CDItem cd;
    build(cd, { "Album", "Artist", {}, 2, 1 });
    const auto sheet = PQSheet::fromProject(cd, {}, program);

    // A folder without write permission; where permissions do not bind (as
    // root), a folder of the read-only process file system.
    const auto folder = TestEnvironment::freshFolder("pq-readonly");
    ASSERT_TRUE(folder.setReadOnly(true));
    const auto probe = folder.getChildFile("probe");
    // If the probe can be created, permissions do not bind (as root), and the read-only process
    // file system is used instead.
    const bool permissionsBind = ! probe.create().wasOk();
    // Removed so that the count of files in the folder below means only what the writer left
    // behind.
    probe.deleteFile();
    const auto locked = permissionsBind ? folder : juce::File("/proc/self");
    const auto pdf = locked.getChildFile("Album PQ.pdf");
    juce::String error;
    EXPECT_FALSE(PQSheetWriter::write(sheet, pdf, error));
    // The message is a fixed prefix, the full path, ": " and then the reason.
    EXPECT_TRUE(error.startsWith("The PQ sheet could not be written to " + pdf.getFullPathName() + ": ")) << error;
    EXPECT_FALSE(pdf.exists());
    // No partial or temporary file remains after the failed write.
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles, "*"), 0);
    folder.setReadOnly(false);

    // No such folder, and a folder under the chosen name.
    EXPECT_FALSE(PQSheetWriter::write(sheet, folder.getChildFile("gone/x.pdf"), error));
    EXPECT_TRUE(error.contains("the folder does not exist")) << error;
    ASSERT_TRUE(folder.getChildFile("dir.pdf").createDirectory());
    // A directory standing under the chosen name is refused too.
    EXPECT_FALSE(PQSheetWriter::write(sheet, folder.getChildFile("dir.pdf"), error));

    // A file that stands under the name stays until the new one is complete,
    // and no temporary file remains beside it.
    const auto pdf2 = folder.getChildFile("Album PQ.pdf");
    // The old content must be replaced by a complete PDF, which starts with "%PDF".
    ASSERT_TRUE(pdf2.replaceWithText("old"));
    ASSERT_TRUE(PQSheetWriter::write(sheet, pdf2, error)) << error;
    EXPECT_TRUE(pdf2.loadFileAsString().startsWith("%PDF"));
    auto all = folder.findChildFiles(juce::File::findFiles, false, "*");
    // A single file in the folder means no temporary file remains; on failure the path of the last
    // file found is printed.
    EXPECT_EQ(all.size(), 1) << all[all.size() - 1].getFullPathName();
}

TEST(PQSheet, DefaultNamesAndValues)
{
    EXPECT_EQ(PQSheet::defaultFileName("Abbey Road"), "Abbey Road PQ.pdf");
    // An empty or all-blank title falls back to "PQ Sheet.pdf".
    EXPECT_EQ(PQSheet::defaultFileName(""), "PQ Sheet.pdf");
    EXPECT_EQ(PQSheet::defaultFileName("  "), "PQ Sheet.pdf");
    // "/", ":" and "?" are dropped: "AC/DC: Live?" becomes "ACDC Live".
    EXPECT_EQ(PQSheet::defaultFileName("AC/DC: Live?"), "ACDC Live PQ.pdf");
    // Values are rounded to one decimal, and -0.04 shows as "0.0", not "-0.0".
    EXPECT_EQ(PQSheet::decibels(-0.04), "0.0");
    EXPECT_EQ(PQSheet::decibels(-23.06), "-23.1");
    EXPECT_EQ(PQSheet::decibels(-std::numeric_limits<double>::infinity()), "-inf");
}

TEST(PQSheet, TheFilesOfASetFromAnotherWriter)
{
    // A list under another name, with two blanks and LF, a file it does not
    // cover, and a CRC32 list beside it that is not used.
    const auto folder = TestEnvironment::freshFolder("pq-foreign");
    ASSERT_TRUE(folder.getChildFile("AUDIO.IMG").replaceWithText("audio"));
    ASSERT_TRUE(folder.getChildFile("extra.txt").replaceWithText("extra"));
    const auto md5 = juce::MD5(folder.getChildFile("AUDIO.IMG")).toHexString();
    // Uppercase hex, two blanks and LF are still read, and the digest comes back in lowercase to
    // match md5.
    ASSERT_TRUE(folder.getChildFile("checksums.MD5").replaceWithText(md5.toUpperCase() + "  AUDIO.IMG\n"));
    ASSERT_TRUE(folder.getChildFile("set.sfv").replaceWithText("AUDIO.IMG 12345678\n"));

    CDItem cd;
    build(cd, { "A", "B", {}, 1, 1 });
    const auto sheet = PQSheet::fromProject(cd, folder, program);
    EXPECT_EQ(sheet.checksumListName, "checksums.MD5");
    // The four files are AUDIO.IMG, extra.txt, checksums.MD5 and set.sfv, with the listed image
    // first and the others carrying no digest.
    ASSERT_EQ(sheet.files.size(), 4u);
    EXPECT_EQ(sheet.files[0].name, "AUDIO.IMG");
    EXPECT_EQ(sheet.files[0].md5, md5);
    EXPECT_EQ(sheet.files[0].size, 5);
    for (size_t i = 1; i < sheet.files.size(); ++i)
        EXPECT_TRUE(sheet.files[i].md5.isEmpty()) << sheet.files[i].name;
    EXPECT_GT(sheet.setTime.toMilliseconds(), 0);
    // There is no CD-Text file in this folder, so the sheet has no text blocks.
    EXPECT_TRUE(sheet.textBlocks.empty());
}

// The sheet reads the set's folder as every reader of a set does: a FIFO
// named CDTEXT.BIN and a cdtext.bin linked to /dev/zero are never opened
// (they held the sheet for good, or grew it to gigabytes), and a file the
// list names that is not a regular file has no size.
TEST(PQSheet, AFIFOOrDeviceInTheSetFolderIsNeverRead)
{
    CDItem cd;
    build(cd, { "A", "B", {}, 1, 1 });
    for (const auto kind : { "fifo", "device" })
    {
        SCOPED_TRACE(kind);
        const auto folder = TestEnvironment::freshFolder("pq-fifo");
        ASSERT_TRUE(folder.getChildFile("IMAGE.DAT").replaceWithText("audio"));
        if (juce::String(kind) == "fifo")
            ASSERT_EQ(::mkfifo(folder.getChildFile("CDTEXT.BIN").getFullPathName().toRawUTF8(), 0600), 0);
        else
            ASSERT_TRUE(juce::File("/dev/zero").createSymbolicLink(folder.getChildFile("cdtext.bin"), true));
        const auto md5 = juce::MD5(folder.getChildFile("IMAGE.DAT")).toHexString();
        // The list names the special file too, so the sheet must decide from the file's type
        // rather than from the list.
        ASSERT_TRUE(folder.getChildFile("MD5-Checksum.md5").replaceWithText(md5 + " *IMAGE.DAT\r\n" + md5 + " *"
                                                                            + (juce::String(kind) == "fifo" ? "CDTEXT.BIN" : "cdtext.bin") + "\r\n"));
        const auto sheet = PQSheet::fromProject(cd, folder, program);
        EXPECT_TRUE(sheet.textBlocks.empty());
        ASSERT_EQ(sheet.files.size(), 3u);
        EXPECT_EQ(sheet.files[0].size, 5);
        // A size of -1 marks a listed file that is not a regular file.
        EXPECT_EQ(sheet.files[1].size, -1);
    }
}
