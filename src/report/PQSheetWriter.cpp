/*
 * Lays a PQSheet out as a PDF through the PdfCanvas that ReportModule creates: a header, the table
 * of PQ entries with the lead-out, the levels table, the files of the set and the CD-TEXT blocks,
 * with a footer closing each page. Layout runs the whole document twice over the same canvas and
 * the same font metrics. The first run has drawing off and only counts pages; the second draws,
 * with that total in every footer. Text goes through the canvas's numbered slots: slot 0 for
 * headings, notes and footers, and one slot per table column for cells. PQSheetWriter::write
 * streams the canvas output through writeToStream into a new hidden temporary file, and moves it
 * onto the target only after both runs, the canvas's finish and the close have all succeeded.
 */
#include "PQSheetWriter.h"

#include <array>

#include "PQSheet.h"
#include "PdfCanvas.h"
#include "ReportModule.h"
#include "model/NewFile.h"

namespace
{
// Content runs from top down to bottom, and bottom stops footerHeight above the lower margin.
// Table rows therefore never reach the footer, which is drawn in that strip.
constexpr double left = PQSheetWriter::margin;
constexpr double top = PQSheetWriter::margin;
constexpr double contentWidth = PQSheetWriter::pageWidth - 2 * PQSheetWriter::margin;
constexpr double footerHeight = 18.0;
constexpr double bottom = PQSheetWriter::pageHeight - PQSheetWriter::margin - footerHeight;
constexpr double cellPadX = 3.0, cellPadY = 2.0;

// The fonts, in the order of FontId.
const juce::StringArray& fontNames()
{
    // Passed to the canvas when it is created. Each name's position is the FontId the layout uses
    // for it, so the seven names and the seven enumerators before fontCount must stay in step.
    static const juce::StringArray names { "DejaVu Sans 7.5",      "DejaVu Sans Bold 7.5", "DejaVu Sans Mono 7",
                                           "DejaVu Sans 6.5",      "DejaVu Sans Bold 10",  "DejaVu Sans Bold 16",
                                           "DejaVu Sans Bold 12" };
    return names;
}
// fontCount also sizes the metrics cache: one FontMetrics per font.
enum FontId { body, bold, mono, small, heading, title, album, fontCount };

// The canvas's text slots: one for single blocks, one for each column of a table.
constexpr int scratchSlot = 0;
// Slot 0 plus one slot per column. The canvas is created with maxColumns + 1 slots, and table
// asserts fewer than maxColumns columns.
constexpr int maxColumns = 8;

// A text as it may be shown: nothing a PDF cannot show (control characters
// become spaces).
juce::String clean(const juce::String& text)
{
    // Scans first and returns the text itself when nothing needs replacing, so only a text holding
    // C0 or C1 control characters is copied. In that copy each such character, the newline
    // included, becomes one space.
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c < 0x20 || (c >= 0x7f && c < 0xa0))
        {
            juce::String out;
            out.preallocateBytes(text.getNumBytesAsUTF8());
            for (auto q = text.getCharPointer(); ! q.isEmpty(); ++q)
            {
                const auto d = *q;
                out << ((d < 0x20 || (d >= 0x7f && d < 0xa0)) ? juce::String(" ") : juce::String::charToString(d));
            }
            return out;
        }
    }
    return text;
}

// Unlike clean, this yields markup: the five XML specials become entities and control characters
// become spaces, so user text can sit between the tags the layout adds. "A&B" gives "A&amp;B".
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

// The content must already be escaped; the attributes go in verbatim.
juce::String span(const char* attributes, const juce::String& escaped)
{
    return juce::String("<span ") + attributes + ">" + escaped + "</span>";
}

struct Column
{
    juce::String title;
    double width = 0;  // 0: the rest of the line
    // Right-aligned in its cell, and so is its title.
    bool right = false;
    // Cells use the mono font instead of body; the title stays bold.
    bool mono = false;
};

// A table cell: plain text, or Pango markup.
struct Cell
{
    Cell() = default;
    // Plain text from the sheet is cleaned of control characters. A literal, taken by the next
    // constructor, is used as it stands.
    Cell(const juce::String& plain) : text(clean(plain)) {}
    Cell(const char* plain) : text(plain) {}
    static Cell markup(const juce::String& m)
    {
        Cell c;
        c.text = m;
        // An empty markup text counts as plain. Such a cell is measured without layout, since its
        // width of 0 fits any column, and it is not drawn.
        c.isMarkup = m.isNotEmpty();
        return c;
    }

    juce::String text;
    bool isMarkup = false;
};

struct Row
{
    std::vector<Cell> cells;
    bool marked = false;              // a track that is over: shaded
    bool strong = false;              // a total: bold rule above
    bool ruleAbove = false;           // a new track starts
};

// What the layout knows of a font without laying text out in it: the
// height of a line and the width of each printable ASCII character.
struct FontMetrics
{
    // Filled on first use by Layout::metricsOf, and then shared by both passes.
    bool known = false;
    double lineHeight = 0;
    // advances[c - 32] holds the width of character c, for c from 32 to 126.
    std::array<double, 95> advances {};
};

// Lays the sheet out page by page. The same pass runs twice: once to count
// the pages, once to draw them with "Page n of m". A cell of plain ASCII
// text that is clearly narrower than its column is one line high whatever
// it says, so the counting pass lays out only the cells that may wrap (the
// titles and texts) and the drawing pass lays out only the cells it draws:
// the tables of a disc of 99 x 99 PQ entries are laid out once, not twice.
// Both passes take every row's height from the same rule, so they break the
// pages in the same places.
class Layout
{
public:
    // pageCount is only shown in footers, so the counting pass passes 0. metrics belongs to the
    // caller, so the drawing pass reuses what the counting pass measured.
    Layout(PdfCanvas& c, bool drawing, int pageCount, const PQSheet& s, std::array<FontMetrics, fontCount>& m)
        : canvas(c), draw(drawing), pages(pageCount), sheet(s), metrics(m)
    {
    }

    // The sections go down the pages in this order, each starting at the y where the one before
    // stopped. The last page's footer is drawn here; the others are drawn by newPage. The page
    // number returned is the total the drawing pass needs.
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
    // Asks the canvas once per font and keeps the answer in the shared metrics.
    const FontMetrics& metricsOf(FontId font)
    {
        auto& m = metrics[(size_t) font];
        if (! m.known)
        {
            m.lineHeight = canvas.lineHeight(font);
            canvas.asciiAdvances(font, m.advances.data());
            m.known = true;
        }
        return m;
    }

    // The height of a cell's text in its font and width when that is sure
    // without laying it out (plain printable ASCII on one line, with room
    // to spare for kerning); otherwise 0.
    double knownHeight(const Cell& cell, FontId font, double width)
    {
        // Markup may hold tags and line breaks, so its height is known only by laying it out.
        if (cell.isMarkup)
            return 0;
        const auto& m = metricsOf(font);
        double w = 0;
        for (auto p = cell.text.toRawUTF8(); *p != 0; ++p)
        {
            const auto c = (unsigned char) *p;
            // Any byte outside printable ASCII, which includes every byte of a multibyte UTF-8
            // character, makes the width unknown.
            if (c < 32 || c > 126)
                return 0;
            w += m.advances[c - 32];
        }
        // Two percent plus half a unit of slack covers kerning. Example: advances summing to 20
        // give 20.9, which fits the Track column's 24 (30 less twice cellPadX), so the cell is one
        // line high.
        return w * 1.02 + 0.5 <= width ? m.lineHeight : 0;
    }

    // Sets a slot's text and width; returns its height.
    double prepare(int slot, const Cell& cell, FontId font, double width, bool right, bool wrap = true)
    {
        // The last argument is the negation of wrap; only the footer's title line passes wrap as
        // false.
        return canvas.layOut(slot, cell.text.toRawUTF8(), cell.isMarkup, font, width,
                             right ? PdfCanvas::Align::right : PdfCanvas::Align::left, ! wrap);
    }

    void show(int slot, double x, double atY)
    {
        // In the counting pass nothing is drawn, but the slot was still laid out, so both passes
        // get the same heights.
        if (draw)
            canvas.show(slot, x, atY);
    }

    // One block of text (markup) across the line; returns its height.
    double text(const juce::String& markup, FontId font, double x = left, double width = contentWidth,
                bool right = false)
    {
        // Does not move y; callers add the returned height themselves. This lets header put two
        // texts on one line.
        const double h = prepare(scratchSlot, Cell::markup(markup), font, width, right);
        show(scratchSlot, x, y);
        return h;
    }

    void rule(double atY, double width = 0.5, double grey = 0.0, double x0 = left, double x1 = left + contentWidth)
    {
        if (! draw)
            return;
        canvas.setColour(grey, grey, grey);
        canvas.line(x0, atY, x1, atY, width);
        canvas.setColour(0, 0, 0);
    }

    void footer()
    {
        // The counting pass draws no footer. The footer takes no room from y, since it sits below
        // bottom.
        if (! draw)
            return;
        const double at = PQSheetWriter::pageHeight - PQSheetWriter::margin - 9.0;
        rule(at - 3.0, 0.4, 0.5);
        canvas.setColour(0.35, 0.35, 0.35);
        const auto name = sheet.albumTitle.isNotEmpty() ? esc(sheet.albumTitle) + " \xe2\x80\x93 PQ Sheet"
                                                        : juce::String("PQ Sheet");
        // Kept to one line and to 70% of the width, so it cannot reach the page number. That
        // number is right-aligned over the full width on the same line.
        prepare(scratchSlot, Cell::markup(name), small, contentWidth * 0.7, false, false);
        show(scratchSlot, left, at);
        prepare(scratchSlot, Cell("Page " + juce::String(page) + " of " + juce::String(pages)), small, contentWidth,
                true);
        show(scratchSlot, left, at);
        canvas.setColour(0, 0, 0);
    }

    void newPage()
    {
        // The footer is drawn before the page is closed, with the number of the page that ends
        // here. page counts up in both passes, so the counting pass ends on the total.
        footer();
        if (draw)
            canvas.showPage();
        ++page;
        y = top;
    }

    void ensureSpace(double h)
    {
        // A block taller than the room left moves to a new page. A block taller than a whole page
        // still starts at top.
        if (y + h > bottom)
            newPage();
    }

    void sectionHeading(const juce::String& name)
    {
        // Needs 40 units free, so a heading is not left alone at the foot of a page with its table
        // on the next.
        ensureSpace(40.0);
        y += 10.0;
        y += text(esc(name), heading) + 3.0;
    }

    void header()
    {
        // The title and the right-aligned program name share the first line; only the title's
        // height moves y.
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

        // A zero time, which the sheet gives when the set has no files, shows as "-".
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
        // Two columns of label and value pairs, each a label 95 wide followed by its value; the
        // right column's labels are 20 narrower. yl and yr track each column's own height, while y
        // is pointed at them for text() and then put back.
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
        // The block ends below the taller of the two columns.
        y = std::max(yl, yr) + 4.0;
        rule(y, 0.8);
        y += 2.0;
    }

    // Column widths: the ones of width 0 share the rest of the line.
    static std::vector<double> widths(const std::vector<Column>& columns)
    {
        // Example: the PQ table's fixed widths add up to 284 and it has one flexible column, which
        // gets contentWidth - 284. The CD-TEXT table's two flexible columns get (contentWidth -
        // 40) / 2 each. A flexible column is never narrower than 20.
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
        // Titles may wrap, so the header row is as tall as its tallest title.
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
        // Each column needs its own slot after scratchSlot. A slot keeps one laid-out text until
        // the next prepare on it.
        jassert(columns.size() < (size_t) maxColumns);
        sectionHeading(heading);
        const auto w = widths(columns);
        tableHeader(columns, w);

        // laidOut[i] says that column i's slot already holds this row's text, so the drawing loop
        // need not lay it out again.
        std::array<bool, maxColumns> laidOut {};
        for (const auto& row : rows)
        {
            // The cells that may wrap are laid out to learn their height; the
            // others are laid out only to be drawn.
            double h = 0;
            for (size_t i = 0; i < columns.size() && i < row.cells.size(); ++i)
            {
                const auto font = columns[i].mono ? mono : body;
                const double width = w[i] - 2 * cellPadX;
                double cell = knownHeight(row.cells[i], font, width);
                // A height of 0 from knownHeight means the cell may wrap and must be laid out now
                // to learn its height.
                laidOut[i] = cell <= 0;
                if (laidOut[i])
                    cell = prepare(cellSlot(i), row.cells[i], font, width, columns[i].right);
                h = std::max(h, cell);
            }
            // The row height is fixed before any page break, by the same rule in both passes, so
            // both passes break at the same row. A row that does not fit starts a new page, which
            // repeats the heading (marked as continued) and the column header.
            h += 2 * cellPadY;
            if (y + h > bottom)
            {
                newPage();
                y += text(esc(heading) + " (continued)", bold) + 3.0;
                tableHeader(columns, w);
            }
            // The shading goes first, so the rules and the text are drawn over it.
            if (draw && row.marked)
            {
                canvas.setColour(1.0, 0.88, 0.86);
                canvas.fillRectangle(left, y, contentWidth, h);
                canvas.setColour(0, 0, 0);
            }
            if (row.ruleAbove || row.strong)
                rule(y, row.strong ? 0.7 : 0.3, row.strong ? 0.0 : 0.6);
            double x = left;
            for (size_t i = 0; draw && i < columns.size() && i < row.cells.size(); ++i)
            {
                const auto& cell = row.cells[i];
                // Empty cells are neither laid out nor drawn.
                if (cell.text.isNotEmpty())
                {
                    // A cell that knownHeight measured has not been laid out yet, and its slot
                    // still holds an earlier row's text until this prepare.
                    if (! laidOut[i])
                        prepare(cellSlot(i), cell, columns[i].mono ? mono : body, w[i] - 2 * cellPadX, columns[i].right);
                    show(cellSlot(i), x + cellPadX, y + cellPadY);
                }
                x += w[i];
            }
            y += h;
        }
        rule(y, 0.7);
        y += 3.0;
    }

    void note(const juce::String& markup)
    {
        // Laid out before the space check, because its height decides whether it moves to a new
        // page.
        const double h = prepare(scratchSlot, Cell::markup(markup), small, contentWidth, false);
        ensureSpace(h + 2.0);
        show(scratchSlot, left, y);
        y += h + 2.0;
    }

    static juce::String overMark() { return span("foreground=\"#c00000\" weight=\"bold\"", "!"); }

    // A track's number, marked when the track is over.
    static Cell trackCell(int track, bool over)
    {
        // Track 7 gives "07", followed by a red bold "!" when the track is over.
        const auto number = juce::String(track).paddedLeft('0', 2);
        return over ? Cell::markup(number + " " + overMark()) : Cell(number);
    }

    // Column i uses slot i + 1, which leaves slot 0 to text, note and footer.
    static int cellSlot(size_t column) { return scratchSlot + 1 + (int) column; }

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
            // The "!" goes only on the row that starts the track, but every row of a track that is
            // over is shaded.
            const bool over = e.startsTrack && sheet.isTrackOver(e.track);
            r.marked = sheet.isTrackOver(e.track);
            // A thin grey rule separates tracks. The first row gets none, since lastTrack starts
            // at -1.
            r.ruleAbove = e.track != lastTrack && lastTrack >= 0;
            lastTrack = e.track;
            r.cells.push_back(trackCell(e.track, over));
            r.cells.push_back(juce::String(e.index).paddedLeft('0', 2));
            r.cells.push_back(e.start.toString());
            r.cells.push_back(e.length.toString());
            // The pause and the texts belong to the index 1 row only; the track's other index rows
            // leave them empty.
            r.cells.push_back(e.startsTrack ? e.pause.toString() : juce::String());
            r.cells.push_back(e.isrc);
            juce::String texts;
            if (e.startsTrack)
            {
                // The title is bold even when empty. The performer follows on its own line, then
                // the remaining texts on one smaller grey line, each with its label.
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
            r.cells.push_back(Cell::markup(texts));
            rows.push_back(std::move(r));
        }
        // Closes the table under a bold rule; the lead-out has only a start time.
        Row leadOut;
        leadOut.strong = true;
        leadOut.cells = { "", "", sheet.leadOutStart.toString(), "", "", "", Cell::markup("<b>Lead-out</b>") };
        rows.push_back(leadOut);
        table("PQ entries", columns, rows);
        // The same note follows the levels table.
        if (sheet.hasOvers())
            note(overMark() + " " + esc(PQSheetWriter::overNote()));
    }

    void levelsTable()
    {
        const std::vector<Column> columns {
            { "Track", 34, true }, { "Title", 0 }, { "Loudness LUFS", 56, true }, { "Range LU", 44, true },
            { "Sample peak dBFS", 60, true }, { "True peak dBTP", 56, true }, { "Full-scale samples", 62, true },
        };
        // Always adds five cells, so each row keeps one cell per column. An unmeasured track or
        // disc shows dashes.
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
            // One row per audio track, taken from its index 1 entry; data-session tracks get none.
            if (! e.startsTrack || e.dataSession)
                continue;
            Row r;
            const bool over = sheet.isTrackOver(e.track);
            r.marked = over;
            r.cells.push_back(trackCell(e.track, over));
            // The title, and under it the source's rate and format and what
            // its conversion lost.
            const auto& source = sheet.sourceOf(e.track);
            // With no known source file the title is a plain cell. Otherwise it becomes a markup
            // cell with the source line under it, which knownHeight cannot measure, so it is
            // always laid out.
            if (source.fileName.isNotEmpty())
            {
                auto line = source.describe();
                if (source.lostSamples())
                    line << "; " << source.lossText();
                r.cells.push_back(Cell::markup(esc(e.title) + "\n"
                                               + span("size=\"smaller\" foreground=\"#404040\"", esc(line))));
            }
            else
                r.cells.push_back(e.title);
            // A track number outside trackLevels gets default Levels, which are unmeasured and so
            // show dashes.
            const auto& l = e.track >= 1 && e.track <= (int) sheet.trackLevels.size()
                                ? sheet.trackLevels[(size_t) e.track - 1] : PQSheet::Levels {};
            cellsOf(l, r);
            rows.push_back(std::move(r));
        }
        Row disc;
        disc.strong = true;
        disc.cells = { "Disc", Cell::markup("<b>Whole disc</b>") };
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
            r.cells.push_back(f.name);
            // A size of -1 means the file is not there.
            r.cells.push_back(f.size >= 0 ? juce::String(f.size) : juce::String("missing"));
            // The checksum list's own row says so, instead of "not listed".
            r.cells.push_back(f.md5.isNotEmpty() ? f.md5
                              : f.name == sheet.checksumListName ? juce::String("(checksum list)")
                                                                 : juce::String("not listed"));
            rows.push_back(std::move(r));
        }
        // An empty set gets the heading and a note in place of an empty table.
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
        // With no blocks, a heading and a note stand in place of the table.
        if (sheet.textBlocks.empty())
        {
            sectionHeading("CD-TEXT");
            note(esc("The set holds no CD-TEXT."));
            return;
        }
        const std::vector<Column> columns { { "Block", 40, true }, { "Language", 0 }, { "Character code", 0 } };
        std::vector<Row> rows;
        for (const auto& b : sheet.textBlocks)
            rows.push_back({ { juce::String(b.number), b.language, b.characterCode } });
        table("CD-TEXT", columns, rows);
    }

    PdfCanvas& canvas;
    bool draw;
    int pages;
    const PQSheet& sheet;
    std::array<FontMetrics, fontCount>& metrics;
    int page = 1;
    double y = top;
};

struct Sink
{
    // Both passes write through the same Sink; once failed is set, it stays set.
    juce::OutputStream* out = nullptr;
    bool failed = false;
};

bool writeToStream(void* closure, const unsigned char* data, unsigned int length)
{
    auto* sink = static_cast<Sink*>(closure);
    // After the first failed write nothing more is written, and every later call returns false.
    if (sink->failed || ! sink->out->write(data, length))
        sink->failed = true;
    return ! sink->failed;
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
    // Cleared up front, so error is empty whenever true is returned.
    error.clear();
    const auto folder = pdf.getParentDirectory();
    auto failed = [&](const juce::String& reason) {
        error = "The PQ sheet could not be written to " + pdf.getFullPathName() + ": " + reason;
        return false;
    };
    // Both checks run before any file is made, so nothing is left behind for these two failures.
    if (pdf.isDirectory())
        return failed("a folder has that name.");
    if (! folder.isDirectory())
        return failed("the folder does not exist.");

    // Everything goes into a hidden file beside the chosen one, renamed onto
    // it only once complete; the temporary file goes when this scope ends.
    juce::TemporaryFile temporary(pdf, juce::TemporaryFile::useHiddenFile);
    int pages = 0;
    {
        // Made anew, never through a link or into a FIFO left under its name.
        NewFile out(temporary.getFile());
        // Uses NewFile's own reason when it gives one, else a general one.
        if (! out.openedOk())
        {
            const auto status = out.getError();
            return failed((status.isNotEmpty() ? status : juce::String("the file cannot be created")) + ".");
        }
        Sink sink { &out };
        juce::String unavailable;
        // The PDF title follows the footer's wording. unavailable receives the reason when no
        // canvas can be made.
        auto canvas = ReportModule::createPdfCanvas(
            writeToStream, &sink, pageWidth, pageHeight,
            sheet.albumTitle.isNotEmpty() ? sheet.albumTitle + " - PQ Sheet" : juce::String("PQ Sheet"), sheet.program,
            fontNames(), maxColumns + 1, unavailable);
        if (canvas == nullptr)
            return failed(unavailable);
        // One array for both passes, so the fonts are measured only during the counting pass.
        std::array<FontMetrics, fontCount> metrics;
        // The counting pass draws nothing but counts the pages; that count goes into every footer
        // of the drawing pass.
        pages = Layout(*canvas, false, 0, sheet, metrics).run();
        Layout(*canvas, true, pages, sheet, metrics).run();
        std::string status;
        const bool complete = canvas->finish(status);
        // The canvas writes through sink into out, so it is released while out is still open.
        canvas.reset();
        // A failed write or close is reported ahead of the canvas's own status.
        if (! out.close() || sink.failed)
        {
            const auto reason = out.getError();
            return failed((reason.isNotEmpty() ? reason : juce::String("the disk may be full")) + ".");
        }
        if (! complete)
            return failed(juce::String(status) + ".");
    }
    // out was closed at the end of the block above, so the complete file replaces the target here.
    // On any earlier return the temporary file is dropped and the target is never renamed over.
    if (! temporary.overwriteTargetFileWithTemporary())
        return failed("the finished file could not be moved into place.");
    // pageCount is optional; it receives the total from the counting pass.
    if (pageCount != nullptr)
        *pageCount = pages;
    return true;
}
