#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <cairo.h>
#include <pango/pangocairo.h>

#include "report/PdfCanvas.h"

// PdfCanvas by cairo's PDF surface and Pango, the fonts embedded. Text is
// laid out without hinting, so the metrics are those of the fonts at any
// size and the same on every machine.
//
// Most of a PQ sheet's cells are numbers and times ("07", "12:34:56"), and
// laying each out with Pango costs more than drawing it. A plain text made
// only of digits and ": . - +" and spaces is set from glyphs shaped once per
// font instead, placed one after another as Pango places them; this is done
// only for a font in which every such character is one glyph of the one
// font and no pair of them is kerned (checked when the font is first used),
// so the result is Pango's to the last unit. Any other text laid out a
// second time in the same font, width and alignment (a table's ISRCs, the
// titles of both passes) gets a layout of its own that later ones reuse.
class CairoPdfCanvas : public PdfCanvas
{
public:
    CairoPdfCanvas(Write write, void* closure, double width, double height, const char* title, const char* creator,
                   const char* const* fonts, int fontCount, int slots);
    ~CairoPdfCanvas() override;

    // False when cairo could not make the surface.
    bool valid() const;

    double layOut(int slot, const char* text, bool markup, int font, double width, Align align,
                  bool ellipsize) override;
    void show(int slot, double x, double y) override;
    double lineHeight(int font) override;
    void asciiAdvances(int font, double advances[95]) override;
    void setColour(double red, double green, double blue) override;
    void line(double x0, double y0, double x1, double y1, double width) override;
    void fillRectangle(double x, double y, double width, double height) override;
    void showPage() override;
    bool finish(std::string& error) override;

private:
    struct Closure
    {
        Write write;
        void* closure;
    };
    static cairo_status_t writeThrough(void* closure, const unsigned char* data, unsigned int length);

    void setUp(PangoLayout* l, const char* text, bool markup, int font, double width, Align align, bool ellipsize);

    // The glyphs of the digits and the few signs of numbers in one font.
    struct NumberGlyphs
    {
        bool checked = false, usable = false;
        PangoFont* font = nullptr;        // owned by the font map
        int baseline = 0, height = 0;     // Pango units
        PangoGlyphInfo glyphs[128] {};
    };
    const NumberGlyphs& numberGlyphs(int font);

    // A slot's text set from number glyphs, or not.
    struct GlyphLine
    {
        bool active = false;
        int font = 0;
        int x = 0;                         // Pango units from the slot's left
        std::vector<PangoGlyphInfo> glyphs;
    };

    Closure sink;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    PangoContext* pango = nullptr;
    std::vector<PangoFontDescription*> fonts;
    std::vector<PangoLayout*> slots;       // each slot's own layout
    std::vector<PangoLayout*> shown;       // what each slot holds: its own layout or a kept one
    std::vector<GlyphLine> lines;          // or a line of number glyphs
    std::vector<NumberGlyphs> numbers;     // by font
    PangoGlyphString* glyphString = nullptr;
    PangoLayout* measure = nullptr;
    std::unordered_set<std::string> seen;                  // texts laid out once (with font, width...)
    std::unordered_map<std::string, PangoLayout*> kept;    // texts laid out more than once
    bool finished = false;

    // At most this many texts are remembered and kept, whatever the document.
    static constexpr std::size_t maxSeen = 200000, maxKept = 4096;

    CairoPdfCanvas(const CairoPdfCanvas&) = delete;
    CairoPdfCanvas& operator=(const CairoPdfCanvas&) = delete;
};
