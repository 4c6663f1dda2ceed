#pragma once

#include <juce_core/juce_core.h>

class PQSheet;

// Lays out a PQ sheet as a PDF: A4 pages with cairo's PDF surface and pango,
// the fonts embedded. The header, the table of PQ entries (continued on the
// following pages with its column header repeated), the levels of every
// track and of the disc with the tracks that are over marked and the reason
// under the table, the set's files with their checksums and the CD-TEXT
// blocks.
//
// The PDF is written into a temporary file beside the chosen one and renamed
// onto it only once complete: a failure (no write permission, a full disk)
// leaves no half-written file under the chosen name, and an older file there
// stays as it was. Runs on any thread.
class PQSheetWriter
{
public:
    // False with the reason in `error` when the file cannot be written;
    // `pages`, when given, gets the number of pages written.
    static bool write(const PQSheet& sheet, const juce::File& pdf, juce::String& error, int* pages = nullptr);

    // Page size and margins, in points.
    static constexpr double pageWidth = 595.276;   // A4: 210 mm
    static constexpr double pageHeight = 841.890;  // 297 mm
    static constexpr double margin = 42.52;        // 15 mm

    // The line under the table when a track is over.
    static juce::String overNote();
};
