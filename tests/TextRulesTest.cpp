/*
 * Checks the text rules for disc metadata by running tables of inputs, each paired with its
 * expected verdict, through the predicates for CD-Text strings, ISRCs and MCNs. No fixture is
 * needed, and every failure prints the text that failed, so a new edge case needs only a new table
 * row.
 */
#include <gtest/gtest.h>

#include "model/TextRules.h"

namespace
{
// Repeats one character n times, so lengths and code points at the edge of a rule can be written
// without spelling them out: chars(3, 0xE9) is three é.
juce::String chars(int n, juce::juce_wchar c = 'a')
{
    return juce::String::repeatedString(juce::String::charToString(c), n);
}
}

TEST(TextRules, CDTextString)
{
    // The length limit is counted in characters, not UTF-8 bytes: 160 pass and 161 fail. Tabs,
    // line breaks and 0x7F to 0x9F fail, 0xA0 to 0xFF pass, and anything above 0xFF fails.
    const struct { juce::String text; bool valid; } cases[] = {
        { {}, true },
        { chars(160), true },
        { chars(161), false },
        { chars(160, 0xE9), true },                      // é counts as one character
        { "caf" + chars(1, 0xE9), true },
        { "tab\there", false },
        { "line\nbreak", false },
        { chars(1, 0x7F), false },
        { chars(1, 0x80), false },
        { chars(1, 0x9F), false },
        { chars(1, 0xA0), true },
        { chars(1, 0xFF), true },
        { chars(1, 0x100), false },
        { "it" + chars(1, 0x2019) + "s", false },       // typographic apostrophe
        { chars(1, 0x4E2D), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextRules::isValidCDTextString(c.text), c.valid) << c.text.length() << " chars: " << c.text;
    // Unlike isValidCDTextString, hasOnlyLatin1Chars sets no length limit, so 400 plain letters
    // still pass.
    EXPECT_TRUE(TextRules::hasOnlyLatin1Chars(chars(400)));
}

TEST(TextRules, ISRCForm)
{
    // A valid code is exactly 12 characters with no hyphens: two upper-case letters, three
    // upper-case letters or digits, then seven digits.
    const struct { const char* text; bool valid; } cases[] = {
        { "USRC17607839", true },
        { "DEA1B2300001", true },
        { "GB0001234567", true },   // registrant of digits only
        { "usrc17607839", false },  // lower case
        { "USrc17607839", false },
        { "US-RC1-76-07839", false },
        { "US-RC17607839", false },
        { "USRC1760783", false },   // 11
        { "USRC176078390", false }, // 13
        { "1SRC17607839", false },  // country code with a digit
        { "USRC1760783A", false },  // letter in the designation
        { "USRC1A607839", false },  // letter in the year
        { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextRules::isValidISRC(c.text), c.valid) << c.text;
    // Only ASCII letters count.
    EXPECT_FALSE(TextRules::isValidISRC(juce::String::charToString(0xC4) + "SRC17607839"));
}

TEST(TextRules, MCN)
{
    // The standard EAN-13 weighting of the first 12 digits: for 400638133393 the odd positions
    // give 4+0+3+1+3+9 = 20 and the even ones 3 × (0+6+8+3+3+3) = 69, so the sum is 89 and the
    // digit is 1.
    EXPECT_EQ(TextRules::ean13CheckDigit("400638133393"), 1);
    EXPECT_EQ(TextRules::ean13CheckDigit("000000000000"), 0);
    EXPECT_EQ(TextRules::ean13CheckDigit("978030640615"), 7);
    // Anything other than exactly 12 digits, too short or with a letter, gives -1 instead of a
    // digit.
    EXPECT_EQ(TextRules::ean13CheckDigit("12345"), -1);
    EXPECT_EQ(TextRules::ean13CheckDigit("4006381333a3"), -1);

    // Three levels: hasMCNForm wants exactly 13 digits, isValidMCN also wants the last to be the
    // check digit of the first 12, and matchesMCNPattern accepts any run of digits being typed,
    // even an empty one, but nothing else.
    const struct { const char* text; bool form, valid, pattern; } cases[] = {
        { "4006381333931", true, true, true },
        { "4006381333932", true, false, true },
        { "9780306406157", true, true, true },
        { "0000000000000", true, true, true },
        { "1234", false, false, false },
        { "400638133393", false, false, false },
        { "40063813339310", false, false, false },
        { "400-638133393-1", false, false, false },
        { "40063813339314006381333931", false, false, true },  // 26 digits pass only the typing pattern
        { "", false, false, true },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(TextRules::hasMCNForm(c.text), c.form) << c.text;
        EXPECT_EQ(TextRules::isValidMCN(c.text), c.valid) << c.text;
        EXPECT_EQ(TextRules::matchesMCNPattern(c.text), c.pattern) << c.text;
    }
}
