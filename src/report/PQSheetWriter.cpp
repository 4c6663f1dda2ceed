#include "PQSheetWriter.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include "PQSheet.h"

namespace
{
constexpr double left = PQSheetWriter::margin;
constexpr double top = PQSheetWriter::margin;
constexpr double contentWidth = PQSheetWriter::pageWidth - 2 * PQSheetWriter::margin;
constexpr double footerHeight = 18.0;
constexpr double bottom = PQSheetWriter::pageHeight - PQSheetWriter::margin - footerHeight;
constexpr double cellPadX = 3.0, cellPadY = 2.0;

const char* const bodyFont = "DejaVu Sans 7.5";
const char* const boldFont = "DejaVu Sans Bold 7.5";
const char* const monoFont = "DejaVu Sans Mono 7";
const char* const smallFont = "DejaVu Sans 6.5";
const char* const headingFont = "DejaVu Sans Bold 10";
const char* const titleFont = "DejaVu Sans Bold 16";
const char* const albumFont = "DejaVu Sans Bold 12";

juce::String esc(const juce::String& text)
{
    // Pango markup: the five characters of XML, and nothing a PDF cannot show.
    juce::String out;
    out.preallocateBytes(text.getNumBytesAsUTF8() + 8);
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        switch (c)
        {
            case '&': out << "&amp;"; break;
            case '<': out << "&lt;"; break;
            case '>': out << "&gt;"; break;
            case '"': out << "&quot;"; break;
            case '\'': out << "&apos;"; break;
            default:
                if (c < 0x20 || (c >= 0x7f && c < 0xa0))
                    out << ' ';
                else
                    out << juce::String::charToString(c);
        }
    }
    return out;
}

juce::String span(const char* attributes, const juce::String& escaped)
{
    return juce::String("<span ") + attributes + ">" + escaped + "</span>";
}

struct Column
{
    juce::String title;
    double width = 0;  // 0: the rest of the line
    bool right = false;
    bool mono = false;
};

struct Row
{
    std::vector<juce::String> cells;  // markup
    bool marked = false;              // a track that is over: shaded
    bool strong = false;              // a total: bold rule above
    bool ruleAbove = false;           // a new track starts
};

// Lays the sheet out page by page. The same pass runs twice: once to count
// the pages, once to draw them with "Page n of m".
class Layout
{
public:
    Layout(cairo_t* context, bool drawing, int pageCount, const PQSheet& s)
        : cr(context), draw(drawing), pages(pageCount), sheet(s)
    {
        pango = pango_cairo_create_context(cr);
        pango_cairo_context_set_resolution(pango, 72.0);
        auto* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(pango, options);
        cairo_font_options_destroy(options);
        for (auto name : { bodyFont, boldFont, monoFont, smallFont, headingFont, titleFont, albumFont })
            fonts.push_back(pango_font_description_from_string(name));
        scratch = pango_layout_new(pango);
    }

    ~Layout()
    {
        for (auto* l : cellLayouts)
            g_object_unref(l);
        g_object_unref(scratch);
        for (auto* f : fonts)
            pango_font_description_free(f);
        g_object_unref(pango);
    }

    int run()
    {
        page = 1;
        y = top;
        header();
        pqTable();
        levelsTable();
        filesTable();
        textBlocks();
        footer();
        return page;
    }

private:
    enum FontId { body, bold, mono, small, heading, title, album };

    // Sets a layout's text (markup) and width; returns its height.
    double prepare(PangoLayout* l, const juce::String& markup, FontId font, double width, bool right,
                   bool wrap = true)
    {
        pango_layout_set_font_description(l, fonts[(size_t) font]);
        pango_layout_set_width(l, width > 0 ? (int) (width * PANGO_SCALE) : -1);
        pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_ellipsize(l, wrap ? PANGO_ELLIPSIZE_NONE : PANGO_ELLIPSIZE_END);
        pango_layout_set_alignment(l, right ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
        pango_layout_set_markup(l, markup.toRawUTF8(), -1);
        int w = 0, h = 0;
        pango_layout_get_size(l, &w, &h);
        return (double) h / PANGO_SCALE;
    }

    void show(PangoLayout* l, double x, double atY)
    {
        if (! draw)
            return;
        cairo_move_to(cr, x, atY);
        pango_cairo_show_layout(cr, l);
    }

    // One block of text across the line; returns its height.
    double text(const juce::String& markup, FontId font, double x = left, double width = contentWidth,
                bool right = false)
    {
        const double h = prepare(scratch, markup, font, width, right);
        show(scratch, x, y);
        return h;
    }

    void rule(double atY, double width = 0.5, double grey = 0.0, double x0 = left, double x1 = left + contentWidth)
    {
        if (! draw)
            return;
        cairo_set_source_rgb(cr, grey, grey, grey);
        cairo_set_line_width(cr, width);
        cairo_move_to(cr, x0, atY);
        cairo_line_to(cr, x1, atY);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
    }

    void footer()
    {
        if (! draw)
            return;
        const double at = PQSheetWriter::pageHeight - PQSheetWriter::margin - 9.0;
        rule(at - 3.0, 0.4, 0.5);
        cairo_set_source_rgb(cr, 0.35, 0.35, 0.35);
        const auto name = sheet.albumTitle.isNotEmpty() ? esc(sheet.albumTitle) + " \xe2\x80\x93 PQ Sheet"
                                                        : juce::String("PQ Sheet");
        prepare(scratch, name, small, contentWidth * 0.7, false, false);
        show(scratch, left, at);
        prepare(scratch, "Page " + juce::String(page) + " of " + juce::String(pages), small, contentWidth, true);
        show(scratch, left, at);
        cairo_set_source_rgb(cr, 0, 0, 0);
    }

    void newPage()
    {
        footer();
        if (draw)
            cairo_show_page(cr);
        ++page;
        y = top;
    }

    void ensureSpace(double h)
    {
        if (y + h > bottom)
            newPage();
    }

    void sectionHeading(const juce::String& name)
    {
        ensureSpace(40.0);
        y += 10.0;
        y += text(esc(name), heading) + 3.0;
    }

    void header()
    {
        const double h = text("PQ Sheet", title);
        text(esc(sheet.program), small, left, contentWidth, true);
        y += h + 6.0;
        if (sheet.albumTitle.isNotEmpty())
            y += text(esc(sheet.albumTitle), album) + 1.0;
        if (sheet.albumPerformer.isNotEmpty())
            y += text(esc(sheet.albumPerformer), body) + 1.0;
        y += 6.0;
        rule(y, 0.8);
        y += 5.0;

        const auto time = sheet.setTime.toMilliseconds() > 0 ? sheet.setTime.formatted("%Y-%m-%d %H:%M:%S")
                                                             : juce::String("-");
        const std::vector<std::pair<juce::String, juce::String>> leftFields {
            { "MCN/UPC", sheet.mcnText() },
            { "Tracks", juce::String(sheet.trackCount) },
            { "Total playing time", sheet.playingTime.toString() },
            { "Lead-out start", sheet.leadOutStart.toString() },
        };
        const std::vector<std::pair<juce::String, juce::String>> rightFields {
            { "Set files dated", time },
            { "Checksum list", sheet.checksumListName.isNotEmpty() ? sheet.checksumListName : juce::String("none") },
            { "CD-TEXT blocks", juce::String((int) sheet.textBlocks.size()) },
            { "Written by", sheet.program },
        };
        const double half = contentWidth / 2;
        const double labelWidth = 95.0;
        double yl = y, yr = y;
        for (const auto& [label, value] : leftFields)
        {
            const double saved = y;
            y = yl;
            text(esc(label), bold, left, labelWidth);
            yl += text(esc(value), body, left + labelWidth, half - labelWidth - 6) + 2.0;
            y = saved;
        }
        for (const auto& [label, value] : rightFields)
        {
            const double saved = y;
            y = yr;
            text(esc(label), bold, left + half, labelWidth - 20);
            yr += text(esc(value), body, left + half + labelWidth - 20, half - labelWidth + 20) + 2.0;
            y = saved;
        }
        y = std::max(yl, yr) + 4.0;
        rule(y, 0.8);
        y += 2.0;
    }

    // Column widths: the ones of width 0 share the rest of the line.
    static std::vector<double> widths(const std::vector<Column>& columns)
    {
        double fixed = 0;
        int flexible = 0;
        for (const auto& c : columns)
        {
            fixed += c.width;
            flexible += c.width <= 0 ? 1 : 0;
        }
        std::vector<double> out;
        for (const auto& c : columns)
            out.push_back(c.width > 0 ? c.width : std::max(20.0, (contentWidth - fixed) / std::max(1, flexible)));
        return out;
    }

    void tableHeader(const std::vector<Column>& columns, const std::vector<double>& w)
    {
        double x = left, h = 0;
        for (size_t i = 0; i < columns.size(); ++i)
        {
            h = std::max(h, text(esc(columns[i].title), bold, x + cellPadX, w[i] - 2 * cellPadX, columns[i].right));
            x += w[i];
        }
        y += h + cellPadY;
        rule(y, 0.7);
        y += cellPadY;
    }

    void table(const juce::String& heading, const std::vector<Column>& columns, const std::vector<Row>& rows)
    {
        sectionHeading(heading);
        const auto w = widths(columns);
        while (cellLayouts.size() < columns.size())
            cellLayouts.push_back(pango_layout_new(pango));
        tableHeader(columns, w);

        for (const auto& row : rows)
        {
            double h = 0;
            for (size_t i = 0; i < columns.size() && i < row.cells.size(); ++i)
                h = std::max(h, prepare(cellLayouts[i], row.cells[i], columns[i].mono ? mono : body,
                                        w[i] - 2 * cellPadX, columns[i].right));
            h += 2 * cellPadY;
            if (y + h > bottom)
            {
                newPage();
                y += text(esc(heading) + " (continued)", bold) + 3.0;
                tableHeader(columns, w);
            }
            if (draw && row.marked)
            {
                cairo_set_source_rgb(cr, 1.0, 0.88, 0.86);
                cairo_rectangle(cr, left, y, contentWidth, h);
                cairo_fill(cr);
                cairo_set_source_rgb(cr, 0, 0, 0);
            }
            if (row.ruleAbove || row.strong)
                rule(y, row.strong ? 0.7 : 0.3, row.strong ? 0.0 : 0.6);
            double x = left;
            for (size_t i = 0; i < columns.size() && i < row.cells.size(); ++i)
            {
                show(cellLayouts[i], x + cellPadX, y + cellPadY);
                x += w[i];
            }
            y += h;
        }
        rule(y, 0.7);
        y += 3.0;
    }

    void note(const juce::String& markup)
    {
        const double h = prepare(scratch, markup, small, contentWidth, false);
        ensureSpace(h + 2.0);
        show(scratch, left, y);
        y += h + 2.0;
    }

    static juce::String overMark() { return span("foreground=\"#c00000\" weight=\"bold\"", "!"); }

    void pqTable()
    {
        const std::vector<Column> columns {
            { "Track", 30, true }, { "Index", 30, true }, { "Start", 50, true }, { "Length", 50, true },
            { "Pause", 46, true }, { "ISRC", 78, false, true }, { "Title, performer and texts", 0 },
        };
        std::vector<Row> rows;
        rows.reserve(sheet.entries.size());
        int lastTrack = -1;
        for (const auto& e : sheet.entries)
        {
            Row r;
            const bool over = e.startsTrack && sheet.isTrackOver(e.track);
            r.marked = sheet.isTrackOver(e.track);
            r.ruleAbove = e.track != lastTrack && lastTrack >= 0;
            lastTrack = e.track;
            r.cells.push_back(juce::String(e.track).paddedLeft('0', 2) + (over ? " " + overMark() : juce::String()));
            r.cells.push_back(juce::String(e.index).paddedLeft('0', 2));
            r.cells.push_back(e.start.toString());
            r.cells.push_back(e.length.toString());
            r.cells.push_back(e.startsTrack ? e.pause.toString() : juce::String());
            r.cells.push_back(esc(e.isrc));
            juce::String texts;
            if (e.startsTrack)
            {
                texts << "<b>" << esc(e.title) << "</b>";
                if (e.performer.isNotEmpty())
                    texts << "\n" << esc(e.performer);
                juce::StringArray more;
                auto add = [&more](const char* label, const juce::String& value) {
                    if (value.isNotEmpty())
                        more.add(juce::String(label) + ": " + esc(value));
                };
                add("Songwriter", e.songwriter);
                add("Composer", e.composer);
                add("Arranger", e.arranger);
                add("Message", e.message);
                if (! more.isEmpty())
                    texts << "\n" << span("size=\"smaller\" foreground=\"#404040\"", more.joinIntoString("  \xc2\xb7  "));
            }
            r.cells.push_back(texts);
            rows.push_back(std::move(r));
        }
        Row leadOut;
        leadOut.strong = true;
        leadOut.cells = { "", "", sheet.leadOutStart.toString(), "", "", "", "<b>Lead-out</b>" };
        rows.push_back(leadOut);
        table("PQ entries", columns, rows);
        if (sheet.hasOvers())
            note(overMark() + " " + esc(PQSheetWriter::overNote()));
    }

    void levelsTable()
    {
        const std::vector<Column> columns {
            { "Track", 34, true }, { "Title", 0 }, { "Loudness LUFS", 56, true }, { "Range LU", 44, true },
            { "Sample peak dBFS", 60, true }, { "True peak dBTP", 56, true }, { "Full-scale samples", 62, true },
        };
        auto cellsOf = [](const PQSheet::Levels& l, Row& r) {
            if (! l.measured)
            {
                for (int i = 0; i < 5; ++i)
                    r.cells.push_back("-");
                return;
            }
            r.cells.push_back(PQSheet::decibels(l.integratedLUFS));
            r.cells.push_back(PQSheet::decibels(l.loudnessRangeLU));
            r.cells.push_back(PQSheet::decibels(l.samplePeakDBFS));
            r.cells.push_back(PQSheet::decibels(l.truePeakDBTP));
            r.cells.push_back(juce::String(l.fullScaleSamples));
        };
        std::vector<Row> rows;
        for (const auto& e : sheet.entries)
        {
            if (! e.startsTrack || e.dataSession)
                continue;
            Row r;
            const bool over = sheet.isTrackOver(e.track);
            r.marked = over;
            r.cells.push_back(juce::String(e.track).paddedLeft('0', 2) + (over ? " " + overMark() : juce::String()));
            // The title, and under it the source's rate and format and what
            // its conversion lost.
            juce::String title = esc(e.title);
            const auto& source = sheet.sourceOf(e.track);
            if (source.fileName.isNotEmpty())
            {
                auto line = source.describe();
                if (source.lostSamples())
                    line << "; " << source.lossText();
                title << "\n" << span("size=\"smaller\" foreground=\"#404040\"", esc(line));
            }
            r.cells.push_back(title);
            const auto& l = e.track >= 1 && e.track <= (int) sheet.trackLevels.size()
                                ? sheet.trackLevels[(size_t) e.track - 1] : PQSheet::Levels {};
            cellsOf(l, r);
            rows.push_back(std::move(r));
        }
        Row disc;
        disc.strong = true;
        disc.cells = { "Disc", "<b>Whole disc</b>" };
        cellsOf(sheet.discLevels, disc);
        rows.push_back(disc);
        table("Levels", columns, rows);
        note(esc("Integrated loudness and loudness range after ITU-R BS.1770-4 and EBU R 128; true peak with "
                 "4x oversampling."));
        if (sheet.hasOvers())
            note(overMark() + " " + esc(PQSheetWriter::overNote()));
    }

    void filesTable()
    {
        const std::vector<Column> columns { { "File", 0 }, { "Size (bytes)", 80, true }, { "Checksum (MD5)", 200, false, true } };
        std::vector<Row> rows;
        for (const auto& f : sheet.files)
        {
            Row r;
            r.cells.push_back(esc(f.name));
            r.cells.push_back(f.size >= 0 ? juce::String(f.size) : juce::String("missing"));
            r.cells.push_back(f.md5.isNotEmpty() ? esc(f.md5)
                              : f.name == sheet.checksumListName ? juce::String("(checksum list)")
                                                                 : juce::String("not listed"));
            rows.push_back(std::move(r));
        }
        if (rows.empty())
        {
            sectionHeading("Files of the set");
            note(esc("No files: the set has not been written."));
            return;
        }
        table("Files of the set", columns, rows);
    }

    void textBlocks()
    {
        if (sheet.textBlocks.empty())
        {
            sectionHeading("CD-TEXT");
            note(esc("The set holds no CD-TEXT."));
            return;
        }
        const std::vector<Column> columns { { "Block", 40, true }, { "Language", 0 }, { "Character code", 0 } };
        std::vector<Row> rows;
        for (const auto& b : sheet.textBlocks)
            rows.push_back({ { juce::String(b.number), esc(b.language), esc(b.characterCode) } });
        table("CD-TEXT", columns, rows);
    }

    cairo_t* cr;
    bool draw;
    int pages;
    const PQSheet& sheet;
    PangoContext* pango = nullptr;
    PangoLayout* scratch = nullptr;
    std::vector<PangoLayout*> cellLayouts;
    std::vector<PangoFontDescription*> fonts;
    int page = 1;
    double y = top;
};

struct Sink
{
    juce::OutputStream* out = nullptr;
    bool failed = false;
};

cairo_status_t writeToStream(void* closure, const unsigned char* data, unsigned int length)
{
    auto* sink = static_cast<Sink*>(closure);
    if (sink->failed || ! sink->out->write(data, length))
    {
        sink->failed = true;
        return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
}
}

juce::String PQSheetWriter::overNote()
{
    return "Marked tracks have a true peak above 0 dBTP or samples at full scale. Such inter-sample overs can "
           "distort on playback, in the converter of a CD player or in a lossy encoder. Tracks whose conversion "
           "to 44.1 kHz 16 bits clipped samples or met samples that are not numbers are marked too.";
}

bool PQSheetWriter::write(const PQSheet& sheet, const juce::File& pdf, juce::String& error, int* pageCount)
{
    error.clear();
    const auto folder = pdf.getParentDirectory();
    auto failed = [&](const juce::String& reason) {
        error = "The PQ sheet could not be written to " + pdf.getFullPathName() + ": " + reason;
        return false;
    };
    if (pdf.isDirectory())
        return failed("a folder has that name.");
    if (! folder.isDirectory())
        return failed("the folder does not exist.");

    // Everything goes into a hidden file beside the chosen one, renamed onto
    // it only once complete; the temporary file goes when this scope ends.
    juce::TemporaryFile temporary(pdf, juce::TemporaryFile::useHiddenFile);
    int pages = 0;
    {
        juce::FileOutputStream out(temporary.getFile());
        if (out.failedToOpen())
        {
            const auto status = out.getStatus().getErrorMessage();
            return failed((status.isNotEmpty() ? status : juce::String("the file cannot be created")) + ".");
        }
        Sink sink { &out };
        auto* surface = cairo_pdf_surface_create_for_stream(writeToStream, &sink, pageWidth, pageHeight);
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE,
                                       (sheet.albumTitle.isNotEmpty() ? sheet.albumTitle + " - PQ Sheet"
                                                                      : juce::String("PQ Sheet")).toRawUTF8());
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, sheet.program.toRawUTF8());
        auto* cr = cairo_create(surface);
        {
            Layout count(cr, false, 0, sheet);
            pages = count.run();
        }
        {
            Layout drawn(cr, true, pages, sheet);
            drawn.run();
        }
        cairo_show_page(cr);
        cairo_destroy(cr);
        cairo_surface_finish(surface);
        const auto status = cairo_surface_status(surface);
        cairo_surface_destroy(surface);
        out.flush();
        if (sink.failed || ! out.getStatus().wasOk())
        {
            const auto reason = out.getStatus().getErrorMessage();
            return failed((reason.isNotEmpty() ? reason : juce::String("the disk may be full")) + ".");
        }
        if (status != CAIRO_STATUS_SUCCESS)
            return failed(juce::String(cairo_status_to_string(status)) + ".");
    }
    if (! temporary.overwriteTargetFileWithTemporary())
        return failed("the finished file could not be moved into place.");
    if (pageCount != nullptr)
        *pageCount = pages;
    return true;
}
