#pragma once

#include <juce_core/juce_core.h>

#include "CDTextCodec.h"

class CDItem;

// The text rules of the disc: CD-TEXT strings, ISRC codes and the MCN.
// Plain functions, shared by the project validation, the editors and the
// DDP writer (which writes only well-formed codes).
namespace TextRules
{
    constexpr int maxCDTextChars = 160;
    constexpr int maxCDTextPacks = CDTextCodec::maxPacks;

    // At most 160 characters, each a printable ISO 8859-1 character
    // (isLatin1Char). The empty string is valid.
    bool isValidCDTextString(const juce::String& text);

    // Every character is a printable ISO 8859-1 character (no length limit).
    bool hasOnlyLatin1Chars(const juce::String& text);

    // CCXXXYYNNNNN: two upper-case ASCII letters, three upper-case ASCII
    // letters or digits, seven digits.
    bool isValidISRC(const juce::String& text);

    // Empty, or a multiple of 13 ASCII digits (what the MCN field accepts
    // while typing; no check digit test).
    bool matchesMCNPattern(const juce::String& text);

    // Exactly 13 ASCII digits (check digit not tested).
    bool hasMCNForm(const juce::String& text);

    // The EAN-13 check digit (0..9) of the first twelve characters, which
    // must be ASCII digits; -1 otherwise.
    int ean13CheckDigit(const juce::String& twelveDigits);

    // Exactly 13 ASCII digits whose last is the EAN-13 check digit of the
    // first twelve. The empty MCN is not a code: test isEmpty() first.
    bool isValidMCN(const juce::String& text);

    // The number of 18-byte packs the CD-TEXT file of this project needs
    // (the three size-information packs included). A disc holds at most
    // maxCDTextPacks.
    int cdTextPackCount(const CDItem& cd);

    // The message for a project whose CD-TEXT needs more packs than a disc holds.
    juce::String tooManyPacksMessage(int packs);

    // Text from outside (a name or code of a DDP set) as it may be shown in a
    // box, a message or a line of output: every control character (U+0000 to
    // U+001F, U+007F to U+009F) written as \xHH, so such text can neither
    // break a line nor act on a terminal (escape sequences, the bell).
    juce::String escapeControlCharacters(const juce::String& text);
}
