// The largest PQ sheet a disc can have: a DDP set of 99 tracks with 99 index
// points each (9,999 PQ entries, 10 minutes of audio), in two series of
// paired rounds:
//
//   sheet alone: its values from the set's project (read once before the
//     rounds, levels measured once), then the PDF (PQSheet::fromProject,
//     PQSheetWriter::write), against B-text: cairo and Pango writing the same
//     number of A4 pages of plain text, one layout per page holding as many
//     lines as the sheet's rows on a page. Goal: a median under 0.5 s.
//   the whole run: plindor --pq-sheet <set> <pdf> as a fresh process (read,
//     verify, measure, write), against plindor --check-ddp <set> (read and
//     verify the same set, print its entries), with the peak resident memory
//     of each (as /usr/bin/time reads it). Goal: the --pq-sheet run under
//     96 MiB at its peak.
//
// Runs without a display, in the run's own folder (see BenchSupport.h).
//
//   PQSheetLargeBench    PLINDOR_BENCH_ROUNDS (default 7, at least 5)

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include "BenchDDPSet.h"
#include "model/CDItem.h"
#include "model/DDPSetLoader.h"
#include "report/LevelMeter.h"
#include "report/PQSheet.h"
#include "report/PQSheetWriter.h"

namespace
{
constexpr int tracks = 99, indexPoints = 99;
constexpr int leadOut = 10 * 60 * 75 + 150;

double writePlainText(const juce::File& pdf, int pages, int linesPerPage)
{
    const double t0 = bench::now();
    auto* surface = cairo_pdf_surface_create(pdf.getFullPathName().toRawUTF8(), PQSheetWriter::pageWidth,
                                             PQSheetWriter::pageHeight);
    auto* cr = cairo_create(surface);
    auto* context = pango_cairo_create_context(cr);
    pango_cairo_context_set_resolution(context, 72.0);
    auto* layout = pango_layout_new(context);
    auto* font = pango_font_description_from_string("DejaVu Sans 7.5");
    pango_layout_set_font_description(layout, font);
    for (int p = 0; p < pages; ++p)
    {
        juce::String text;
        for (int i = 0; i < linesPerPage; ++i)
            text << juce::String(p % 99 + 1).paddedLeft('0', 2) << "  " << juce::String(i % 99 + 1).paddedLeft('0', 2)
                 << "  " << CDDuration(p * linesPerPage + i).toString() << "  00:00:03\n";
        pango_layout_set_text(layout, text.toRawUTF8(), -1);
        cairo_move_to(cr, PQSheetWriter::margin, PQSheetWriter::margin);
        pango_cairo_show_layout(cr, layout);
        cairo_show_page(cr);
    }
    pango_font_description_free(font);
    g_object_unref(layout);
    g_object_unref(context);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok ? bench::now() - t0 : -1;
}

// One fresh process: its time, and its peak resident memory into `peak`.
// The memory is read by /usr/bin/time, a small process that starts it: a
// child of this one would count the pages it shares with this one before it
// runs the program.
double timed(const std::string& command, const juce::File& report, long& peak)
{
    const double t0 = bench::now();
    const int code = bench::runShell("/usr/bin/time -f %M -o " + bench::quoted(report) + " " + command);
    const double t = bench::now() - t0;
    peak = std::max(peak, (long) report.loadFileAsString().trim().getLargeIntValue() * 1024L);
    return code == 0 ? t : -1.0;
}
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    bench::RunFolder run("plindor-pqsheet-large-bench");
    const auto set = run.folder.getChildFile("set");
    const int rounds = bench::roundsFromEnvironment(7);
    if (! bench::makeDDPSet(set, tracks, indexPoints, leadOut))
        return 1;
    bench::runShell("cat " + bench::quoted(set) + "/* > /dev/null");

    CDItem project;
    const auto loaded = DDPSetLoader::load(set, project);
    std::vector<LevelMeter::TrackRange> ranges;
    juce::String error;
    if (! loaded.ok || ! LevelMeter::rangesOfProject(project, ranges, error))
    {
        std::printf("the set cannot be read: %s%s\n", loaded.error.toRawUTF8(), error.toRawUTF8());
        return 1;
    }
    const auto levels = LevelMeter::measure(ranges);
    if (! levels.measured())
    {
        std::printf("the levels cannot be measured: %s\n", levels.errorText.toRawUTF8());
        return 1;
    }
    int pages = 0, entries = 0;
    auto sheetAlone = [&] {
        const double t0 = bench::now();
        auto sheet = PQSheet::fromProject(project, set, "Zelvo Plindor bench");
        sheet.applyLevels(levels.tracks, levels.disc);
        entries = (int) sheet.entries.size();
        juce::String e;
        if (! PQSheetWriter::write(sheet, run.folder.getChildFile("sheet.pdf"), e, &pages))
        {
            std::printf("  sheet FAILED: %s\n", e.toRawUTF8());
            return -1.0;
        }
        return bench::now() - t0;
    };
    // One sheet before the rounds: fonts found and cached, as in a running program.
    if (sheetAlone() <= 0)
        return 1;
    const int linesPerPage = (entries + 2 * tracks + 20) / std::max(1, pages);
    std::printf("PQ sheet of %d tracks x %d index points (%d PQ entries, %d pages), %d paired rounds, %d cores, "
                "load %.1f\n",
                tracks, indexPoints, entries, pages, rounds, juce::SystemStats::getNumCpus(), bench::loadAverage());
    std::printf("  baseline B-text: cairo + pango, %d pages of %d plain text lines each\n", pages, linesPerPage);
    bench::Pairs alone;
    if (! bench::runPairs(rounds, alone,
                          [&] { return writePlainText(run.folder.getChildFile("text.pdf"), pages, linesPerPage); },
                          sheetAlone))
        return 1;
    bench::printRatios("sheet / B-text", alone);
    const double median = bench::Pairs::median(alone.program);
    std::printf("  sheet alone: min %.3f s, median %.3f s; goal 0.500 s: %s\n",
                *std::min_element(alone.program.begin(), alone.program.end()), median,
                median < 0.5 ? "met" : "MISSED");

    const auto program = bench::quoted(bench::programFile());
    const std::string check = program + " --check-ddp " + bench::quoted(set) + " > /dev/null";
    const std::string pq = program + " --pq-sheet " + bench::quoted(set) + " "
                         + bench::quoted(run.folder.getChildFile("run.pdf")) + " > /dev/null";
    std::printf("  baseline: %s\n  program: %s\n", check.c_str(), pq.c_str());
    long checkPeak = 0, pqPeak = 0;
    bench::Pairs whole;
    const auto report = run.folder.getChildFile("time.txt");
    if (! bench::runPairs(rounds, whole, [&] { return timed(check, report, checkPeak); },
                          [&] { return timed(pq, report, pqPeak); }))
        return 1;
    bench::printRatios("--pq-sheet / --check-ddp (time)", whole);
    const double mib = 1024.0 * 1024.0;
    std::printf("  peak memory: --pq-sheet %.1f MiB, --check-ddp %.1f MiB; goal under 96 MiB: %s\n", pqPeak / mib,
                checkPeak / mib, pqPeak < 96 * mib ? "met" : "MISSED");
    return median < 0.5 && pqPeak < 96 * mib ? 0 : 1;
}
