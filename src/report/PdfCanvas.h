#pragma once

#include <string>

// A PDF document drawn page by page, as the PQ sheet's layout draws it:
// blocks of text laid out by Pango (plain or with Pango's markup), lines and
// filled rectangles, in points from the page's top left corner. cairo and
// Pango draw it, in the report module (ReportModule); this interface has no
// framework types, so the module needs none.
//
// A text block is laid out into one of a few slots and stays there until
// that slot is laid out again, so a table can lay out a row's cells, learn
// their height and then draw them.
class PdfCanvas
{
public:
    virtual ~PdfCanvas() = default;

    // Receives the document's bytes as they are made; false stops it.
    using Write = bool (*)(void* closure, const unsigned char* data, unsigned int length);

    enum class Align { left, right };

    // Lays `text` (UTF-8, ended by a 0; Pango markup when `markup`) out in slot `slot` with
    // font `font` (an index into the fonts the canvas was made with),
    // wrapped at `width` points (0 or less: not wrapped), or cut to one line
    // with an ellipsis when `ellipsize`. Returns its height in points.
    virtual double layOut(int slot, const char* text, bool markup, int font, double width, Align align,
                          bool ellipsize) = 0;

    // Draws what slot `slot` holds with its top left corner at x, y in the
    // current colour.
    virtual void show(int slot, double x, double y) = 0;

    // The height of one line of a font, and the width each character of
    // printable ASCII (32 to 126) takes in it (advances[c - 32]): enough to
    // know without laying it out that a short plain text fits on one line.
    virtual double lineHeight(int font) = 0;
    virtual void asciiAdvances(int font, double advances[95]) = 0;

    virtual void setColour(double red, double green, double blue) = 0;
    virtual void line(double x0, double y0, double x1, double y1, double width) = 0;
    virtual void fillRectangle(double x, double y, double width, double height) = 0;

    // Ends the page; what follows goes on a new one.
    virtual void showPage() = 0;

    // Ends the document (the last page shown with it) and writes what is
    // left; false with cairo's reason when the document is not complete.
    virtual bool finish(std::string& error) = 0;
};
