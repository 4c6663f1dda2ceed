/*
 * Checks and formats disc text by scanning each juce::String one character at a time. It covers
 * the CD-TEXT length and ISO 8859-1 checks, the ISRC layout, the MCN's digit form and EAN-13 check
 * digit, and an escaped copy of outside text. The pack count is passed on to CDTextFile. No
 * function keeps state, so they can be called in any order.
 */
#include "TextRules.h"

#include "CDItem.h"
#include "CDTextFile.h"
#include "IndexItem.h"

namespace
{
bool isAsciiDigit(juce::juce_wchar c) { return c >= '0' && c <= '9'; }
bool isAsciiUpper(juce::juce_wchar c) { return c >= 'A' && c <= 'Z'; }

bool allDigits(const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (! isAsciiDigit(*p))
            return false;
    return true;
}
}

namespace TextRules
{
bool hasOnlyLatin1Chars(const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (! isLatin1Char((wchar_t) *p))
            return false;
    return true;
}

bool isValidCDTextString(const juce::String& text)
{
    return text.length() <= maxCDTextChars && hasOnlyLatin1Chars(text);
}

bool isValidISRC(const juce::String& text)
{
    if (text.length() != 12)
        return false;
    for (int i = 0; i < 12; ++i)
    {
        const auto c = text[i];
        // Position 0-1 must be a letter, 2-4 a letter or digit, and 5-11 a digit; the length test
        // above makes every text[i] valid.
        const bool ok = i < 2 ? isAsciiUpper(c)
                      : i < 5 ? (isAsciiUpper(c) || isAsciiDigit(c))
                              : isAsciiDigit(c);
        if (! ok)
            return false;
    }
    return true;
}

bool matchesMCNPattern(const juce::String& text)
{
    // The empty string passes, because 0 % 13 == 0 and allDigits of nothing is true; 26 digits
    // pass too.
    return text.length() % 13 == 0 && allDigits(text);
}

bool hasMCNForm(const juce::String& text)
{
    return text.length() == 13 && allDigits(text);
}

int ean13CheckDigit(const juce::String& digits)
{
    if (digits.length() < 12)
        return -1;
    int odd = 0, even = 0;
    for (int i = 0; i < 12; ++i)
    {
        const auto c = digits[i];
        if (! isAsciiDigit(c))
            return -1;
        // i is counted from 0: even i are d1, d3, ... and odd i are d2, d4, ...
        if (i % 2 == 0)
            odd += (int) (c - '0');
        else
            even += (int) (c - '0');
    }
    // Worked example with "123456789012": the even-index digits 1+3+5+7+9+1 give 26 and the
    // odd-index digits 2+4+6+8+0+2 give 22, so sum = 3*22+26 = 92 and the result is (10-2)%10 = 8.
    const int sum = 3 * even + odd;
    // The outer % 10 turns a sum ending in 0 into check digit 0 rather than 10.
    return (10 - sum % 10) % 10;
}

bool isValidMCN(const juce::String& text)
{
    // hasMCNForm is tested first, so there are exactly 13 digits: text[12] - '0' is 0..9 and
    // ean13CheckDigit cannot return -1 here.
    return hasMCNForm(text) && ean13CheckDigit(text) == (int) (text[12] - '0');
}

int cdTextPackCount(const CDItem& cd)
{
    return CDTextFile::countPacks(cd);
}

juce::String tooManyPacksMessage(int packs)
{
    return "The CD text needs " + juce::String(packs) + " packs, but a disc holds at most "
         + juce::String(maxCDTextPacks) + ". Please shorten the CD text.";
}

juce::String escapeControlCharacters(const juce::String& text)
{
    // The first pass returns a text without control characters as it is, with no new string built.
    bool clean = true;
    for (auto c : text)
        clean = clean && ! (c < 0x20 || (c >= 0x7f && c <= 0x9f));
    if (clean)
        return text;
    juce::String shown;
    // This reserve is only a starting size; each escape adds three characters, and the string
    // grows further when there are many.
    shown.preallocateBytes((size_t) text.getNumBytesAsUTF8() + 16);
    for (auto c : text)
    {
        if (c < 0x20 || (c >= 0x7f && c <= 0x9f))
            shown << "\\x" << juce::String::toHexString((int) c).paddedLeft('0', 2).toUpperCase();
        else
            shown += juce::String::charToString(c);
    }
    return shown;
}
}
