/*
 * Implements PdfCanvas on a cairo PDF surface that streams through the caller's Write callback,
 * with one Pango context at 72 dpi so that font sizes and positions are in points. layOut decides
 * for each slot how its text is held: as a line of number glyphs shaped once per font, as a kept
 * layout reused for a repeated text, or in the slot's own layout; show draws whatever layOut last
 * chose for that slot. finish ends the last page and the surface; the destructor releases kept
 * layouts, font references and the cairo objects.
 */
#include "CairoPdfCanvas.h"

#include <algorithm>
#include <cstring>

#include <cairo-pdf.h>

namespace
{
// The characters of the glyph path; each is looked up by its byte value in NumberGlyphs::glyphs.
const char* const numberCharacters = "0123456789:.-+ ";
}

CairoPdfCanvas::CairoPdfCanvas(Write write, void* closure, double width, double height, const char* title,
                               const char* creator, const char* const* fontNames, int fontCount, int slotCount)
    : sink { write, closure }
{
    // cairo calls writeThrough with &sink, so sink is set in the initializer list and lives as
    // long as the surface.
    surface = cairo_pdf_surface_create_for_stream(writeThrough, &sink, width, height);
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title);
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, creator);
    cr = cairo_create(surface);
    pango = pango_cairo_create_context(cr);
    pango_cairo_context_set_resolution(pango, 72.0);
    auto* options = cairo_font_options_create();
    // No hinting and no rounded metrics, so widths do not depend on the machine's font settings.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(pango, options);
    cairo_font_options_destroy(options);
    for (int i = 0; i < fontCount; ++i)
        fonts.push_back(pango_font_description_from_string(fontNames[i]));
    for (int i = 0; i < slotCount; ++i)
        slots.push_back(pango_layout_new(pango));
    // Until a slot is laid out, shown holds its own empty layout.
    shown = slots;
    lines.resize(slots.size());
    numbers.resize(fonts.size());
    // A scratch layout for the metric queries, so they never disturb what a slot holds.
    measure = pango_layout_new(pango);
    glyphString = pango_glyph_string_new();
}

CairoPdfCanvas::~CairoPdfCanvas()
{
    for (auto& k : kept)
        g_object_unref(k.second);
    pango_glyph_string_free(glyphString);
    // Drops the font references taken in numberGlyphs.
    for (auto& n : numbers)
        if (n.font != nullptr)
            g_object_unref(n.font);
    g_object_unref(measure);
    for (auto* l : slots)
        g_object_unref(l);
    for (auto* f : fonts)
        pango_font_description_free(f);
    g_object_unref(pango);
    // cr holds its own reference to the surface, so the surface goes only with the last call.
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

bool CairoPdfCanvas::valid() const
{
    // cairo reports a failed surface or context through its status, not a null pointer.
    return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS && cairo_status(cr) == CAIRO_STATUS_SUCCESS;
}

cairo_status_t CairoPdfCanvas::writeThrough(void* closure, const unsigned char* data, unsigned int length)
{
    auto* sink = static_cast<Closure*>(closure);
    // A false from the caller becomes a write error, which sticks on the surface and is what
    // finish reports.
    return sink->write(sink->closure, data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

void CairoPdfCanvas::setUp(PangoLayout* l, const char* text, bool markup, int font, double width, Align align,
                           bool ellipsize)
{
    pango_layout_set_font_description(l, fonts[(size_t) font]);
    // Points times PANGO_SCALE give Pango units: 40 points is 40960; -1 turns wrapping off.
    pango_layout_set_width(l, width > 0 ? (int) (width * PANGO_SCALE) : -1);
    pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_ellipsize(l, ellipsize ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_NONE);
    pango_layout_set_alignment(l, align == Align::right ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
    if (markup)
        pango_layout_set_markup(l, text, -1);
    else
    {
        // No markup left over from the layout's last text.
        pango_layout_set_attributes(l, nullptr);
        pango_layout_set_text(l, text, -1);
    }
}

// Shapes each number character once in the font and sets usable only when every character is one
// glyph in one run of the same PangoFont, and every one of the 225 pairs is exactly as wide as its
// two advances and as tall as one character. Any failure returns with checked set and usable
// false, so the font is never tried again and its numbers go through Pango.
const CairoPdfCanvas::NumberGlyphs& CairoPdfCanvas::numberGlyphs(int font)
{
    auto& n = numbers[(size_t) font];
    if (n.checked)
        return n;
    n.checked = true;
    pango_layout_set_font_description(measure, fonts[(size_t) font]);
    pango_layout_set_width(measure, -1);
    pango_layout_set_attributes(measure, nullptr);
    int advance[128] = {};
    for (const char* c = numberCharacters; *c != 0; ++c)
    {
        pango_layout_set_text(measure, c, 1);
        auto* line = pango_layout_get_line_readonly(measure, 0);
        // A second line or run means the character was split or broken apart.
        if (pango_layout_get_line_count(measure) != 1 || line->runs == nullptr || line->runs->next != nullptr)
            return n;
        auto* run = static_cast<PangoGlyphItem*>(line->runs->data);
        // Another PangoFont here means some character came from a fallback font.
        if (run->glyphs->num_glyphs != 1 || (n.font != nullptr && run->item->analysis.font != n.font))
            return n;
        if (n.font == nullptr)
        {
            // The first character fixes the font, baseline and height; the reference is dropped in
            // the destructor.
            n.font = PANGO_FONT(g_object_ref(run->item->analysis.font));
            n.baseline = pango_layout_get_baseline(measure);
            int w = 0;
            pango_layout_get_size(measure, &w, &n.height);
        }
        n.glyphs[(unsigned char) *c] = run->glyphs->glyphs[0];
        advance[(unsigned char) *c] = run->glyphs->glyphs[0].geometry.width;
    }
    for (const char* a = numberCharacters; *a != 0; ++a)
        for (const char* b = numberCharacters; *b != 0; ++b)
        {
            const char pair[3] = { *a, *b, 0 };
            pango_layout_set_text(measure, pair, 2);
            int w = 0, h = 0;
            pango_layout_get_size(measure, &w, &h);
            // If "1" is 2000 units wide but "11" measures 3900, the pair is kerned and the font is
            // not usable.
            if (w != advance[(unsigned char) *a] + advance[(unsigned char) *b] || h != n.height)
                return n;
        }
    n.usable = true;
    return n;
}

double CairoPdfCanvas::layOut(int slot, const char* text, bool markup, int font, double width, Align align,
                              bool ellipsize)
{
    auto& glyphLine = lines[(size_t) slot];
    glyphLine.active = false;
    // Only plain, non-empty, non-ellipsized text made of number characters can take the glyph
    // path; empty text goes to Pango.
    if (! markup && ! ellipsize && text[0] != 0 && std::strspn(text, numberCharacters) == std::strlen(text))
    {
        const auto& n = numberGlyphs(font);
        if (n.usable)
        {
            glyphLine.glyphs.clear();
            int textWidth = 0;
            for (const char* c = text; *c != 0; ++c)
            {
                glyphLine.glyphs.push_back(n.glyphs[(unsigned char) *c]);
                textWidth += n.glyphs[(unsigned char) *c].geometry.width;
            }
            const int units = width > 0 ? (int) (width * PANGO_SCALE) : -1;
            // What does not fit is wrapped by Pango.
            if (units < 0 || textWidth <= units)
            {
                glyphLine.active = true;
                glyphLine.font = font;
                // Right alignment puts the line's end at the width: a 30-point slot is 30720
                // units, a text of 20000 units starts at 10720.
                glyphLine.x = units > 0 && align == Align::right ? units - textWidth : 0;
                return (double) n.height / PANGO_SCALE;
            }
        }
    }

    // The key holds the text, a 0 that ends it, the flags (markup 1, right 2, ellipsize 4), the
    // font index and the width in Pango units, so a layout is reused only for the same text and
    // settings.
    std::string key(text);
    key += '\0';
    key += (char) ((markup ? 1 : 0) | (align == Align::right ? 2 : 0) | (ellipsize ? 4 : 0));
    key += (char) font;
    const int units = width > 0 ? (int) (width * PANGO_SCALE) : -1;
    key.append(reinterpret_cast<const char*>(&units), sizeof units);

    PangoLayout* l = nullptr;
    // A text's first layout goes into the slot and only its key is remembered; the second one gets
    // a layout of its own that every later one reuses, until maxKept or maxSeen is reached, after
    // which texts go through the slot.
    if (const auto k = kept.find(key); k != kept.end())
        l = k->second;
    else if (kept.size() < maxKept && seen.count(key) > 0)
    {
        l = pango_layout_new(pango);
        setUp(l, text, markup, font, width, align, ellipsize);
        kept.emplace(std::move(key), l);
    }
    else
    {
        l = slots[(size_t) slot];
        setUp(l, text, markup, font, width, align, ellipsize);
        if (seen.size() < maxSeen)
            seen.insert(std::move(key));
    }
    // A kept layout may be shown by several slots at once, so it is never set up again.
    shown[(size_t) slot] = l;
    int w = 0, h = 0;
    pango_layout_get_size(l, &w, &h);
    return (double) h / PANGO_SCALE;
}

void CairoPdfCanvas::show(int slot, double x, double y)
{
    const auto& glyphLine = lines[(size_t) slot];
    if (glyphLine.active)
    {
        const auto& n = numbers[(size_t) glyphLine.font];
        pango_glyph_string_set_size(glyphString, (int) glyphLine.glyphs.size());
        std::copy(glyphLine.glyphs.begin(), glyphLine.glyphs.end(), glyphString->glyphs);
        for (int i = 0; i < glyphString->num_glyphs; ++i)
            glyphString->log_clusters[i] = i;
        // A glyph string is drawn from its baseline, while a layout is drawn from its top left,
        // hence the baseline offset.
        cairo_move_to(cr, x + (double) glyphLine.x / PANGO_SCALE, y + (double) n.baseline / PANGO_SCALE);
        pango_cairo_show_glyph_string(cr, n.font, glyphString);
        return;
    }
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, shown[(size_t) slot]);
}

// One line of "0" in the font, in points.
double CairoPdfCanvas::lineHeight(int font)
{
    pango_layout_set_font_description(measure, fonts[(size_t) font]);
    pango_layout_set_width(measure, -1);
    pango_layout_set_attributes(measure, nullptr);
    pango_layout_set_text(measure, "0", 1);
    int w = 0, h = 0;
    pango_layout_get_size(measure, &w, &h);
    return (double) h / PANGO_SCALE;
}

void CairoPdfCanvas::asciiAdvances(int font, double advances[95])
{
    pango_layout_set_font_description(measure, fonts[(size_t) font]);
    pango_layout_set_width(measure, -1);
    pango_layout_set_attributes(measure, nullptr);
    // Each character is laid out alone, so kerning between characters is not counted.
    for (int c = 32; c < 127; ++c)
    {
        const char text[2] = { (char) c, 0 };
        pango_layout_set_text(measure, text, 1);
        int w = 0, h = 0;
        pango_layout_get_size(measure, &w, &h);
        advances[c - 32] = (double) w / PANGO_SCALE;
    }
}

void CairoPdfCanvas::setColour(double red, double green, double blue)
{
    cairo_set_source_rgb(cr, red, green, blue);
}

void CairoPdfCanvas::line(double x0, double y0, double x1, double y1, double width)
{
    cairo_set_line_width(cr, width);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_stroke(cr);
}

void CairoPdfCanvas::fillRectangle(double x, double y, double width, double height)
{
    cairo_rectangle(cr, x, y, width, height);
    cairo_fill(cr);
}

void CairoPdfCanvas::showPage()
{
    cairo_show_page(cr);
}

bool CairoPdfCanvas::finish(std::string& error)
{
    // finished makes a second call only report the status, without showing another page.
    if (! finished)
    {
        finished = true;
        cairo_show_page(cr);
        cairo_surface_finish(surface);
    }
    const auto status = cairo_surface_status(surface);
    if (status == CAIRO_STATUS_SUCCESS)
        return true;
    error = cairo_status_to_string(status);
    return false;
}
