// Writing a PQ sheet whose levels are known: a disc of 99 tracks, each with a
// pause (index 0), index 1 and two more index points, with CD-TEXT, ISRCs and
// a set folder of files and an MD5 list. The goal is under 0.5 s for the
// whole sheet (its values from the project, then the PDF).
//
// Baseline B-text: cairo's PDF surface and pango writing the same number of
// A4 pages of plain text, one layout per page holding as many lines as the
// sheet's table rows on it, with the same fonts, into a file in the same
// folder. It moves about the same glyphs and bytes without the table's
// layout, so the ratio tells what the sheet's own layout costs.

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include "BenchSupport.h"
#include "model/CDItem.h"
#include "model/DiscTiming.h"
#include "report/PQSheet.h"
#include "report/PQSheetWriter.h"

namespace
{
constexpr int tracks = 99;

// indexPoints: index points of every track after index 1 (2 for the rounds,
// 98 for the largest sheet a disc can have).
void makeProject(CDItem& cd, int indexPoints = 2)
{
    cd.discTitle = "Benchmark Album";
    cd.discPerformer = "The Benchmark Orchestra";
    cd.mcn = "4006381333931";
    IndexItemPtr previous = cd.pregapItem;
    auto add = [&](int t, int x, int frames) {
        auto r = makeIndexItem();
        r->track = t;
        r->index = x;
        r->length = CDDuration(frames);
        cd.items.add(r);
        return r;
    };
    for (int t = 1; t <= tracks; ++t)
    {
        if (t > 1)
            add(t, 0, 150);
        auto r = add(t, 1, 2000);
        r->isrc = "DEA122600" + juce::String(t).paddedLeft('0', 3);
        r->title = juce::String(juce::CharPointer_UTF8("Movement ")) + juce::String(t) + juce::String(juce::CharPointer_UTF8(": Allegro ma non troppo, caf\xc3\xa9"));
        r->performer = "Soloist " + juce::String(t);
        r->composer = "Composer " + juce::String(t % 7);
        for (int x = 2; x < 2 + indexPoints; ++x)
            add(t, x, indexPoints > 2 ? 2 : 500);
    }
    DiscTiming::renumberItems(cd);
}

// The files of a set with an MD5 list, as a finished project's folder holds them.
void makeSetFolder(const juce::File& folder)
{
    folder.createDirectory();
    juce::String list;
    for (auto name : { "DDPID", "DDPMS", "PQDESCR", "IMAGE.DAT", "CDTEXT.BIN" })
    {
        folder.getChildFile(name).replaceWithText(juce::String::repeatedString(name, 100));
        list << juce::MD5(folder.getChildFile(name)).toHexString() << " *" << name << "\r\n";
    }
    folder.getChildFile("MD5-Checksum.md5").replaceWithText(list);
}

double writeSheet(const CDItem& cd, const juce::File& set, const juce::File& pdf, int& pages)
{
    const double t0 = bench::now();
    auto sheet = PQSheet::fromProject(cd, set, "Zelvo Plindor bench");
    for (auto& l : sheet.trackLevels)
        l = { true, -14.2, 6.3, -0.8, 0.3, 2 };
    sheet.discLevels = { true, -14.0, 7.1, -0.2, 0.4, 198 };
    juce::String error;
    if (! PQSheetWriter::write(sheet, pdf, error, &pages))
    {
        std::printf("  sheet FAILED: %s\n", error.toRawUTF8());
        return -1;
    }
    return bench::now() - t0;
}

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
    juce::String text;
    for (int i = 0; i < linesPerPage; ++i)
        text << juce::String(i % 99 + 1).paddedLeft('0', 2) << "  01  12:34:56  00:26:40  00:02:00  DEA122600" << i
             << "  Movement " << i << ": Allegro ma non troppo\n";
    for (int p = 0; p < pages; ++p)
    {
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
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    bench::RunFolder run("plindor-pqsheet-bench");
    const auto work = run.folder;
    const int rounds = bench::roundsFromEnvironment(7);

    CDItem cd;
    makeProject(cd);
    const auto set = work.getChildFile("set");
    makeSetFolder(set);
    int pages = 0;
    // One sheet before the rounds: fonts found and cached, as in a running program.
    if (writeSheet(cd, set, work.getChildFile("warm.pdf"), pages) <= 0)
        return 1;
    const int rows = cd.items.size() + 1 + tracks + 20;
    const int linesPerPage = std::max(1, rows / std::max(1, pages));
    std::printf("PQ sheet benchmark: %d tracks, %d PQ entries, %d pages, %d paired rounds, %d cores, load %.1f\n",
                tracks, cd.items.size() + 1, pages, rounds, juce::SystemStats::getNumCpus(), bench::loadAverage());
    std::printf("  baseline B-text: cairo + pango, %d pages of %d plain text lines each\n", pages, linesPerPage);

    bench::Pairs pairs;
    const bool ok = bench::runPairs(
        rounds, pairs, [&] { return writePlainText(work.getChildFile("baseline.pdf"), pages, linesPerPage); },
        [&] {
            int p = 0;
            return writeSheet(cd, set, work.getChildFile("sheet.pdf"), p);
        });
    if (! ok)
        return 1;
    bench::printRatios("sheet / B-text", pairs);
    const auto& s = pairs.program;
    const double best = *std::min_element(s.begin(), s.end());
    const double median = bench::Pairs::median(s);
    std::printf("  sheet: min %.3f s, median %.3f s; goal 0.500 s: %s\n", best, median,
                median < 0.5 ? "met" : "MISSED");

    // The largest sheet: 99 tracks of 99 index points, once, for the record.
    CDItem largest;
    makeProject(largest, 98);
    int largestPages = 0;
    const double t = writeSheet(largest, set, work.getChildFile("largest.pdf"), largestPages);
    std::printf("  largest sheet (99 x 99 index points, %d PQ entries): %.3f s, %d pages\n",
                largest.items.size() + 1, t, largestPages);
    return median < 0.5 ? 0 : 1;
}
