/*
 * Checks the CD time value, counted in frames at 75 per second and 4500 per minute: its
 * arithmetic, its mm:ss:ff text with signed parts and minutes past 99, and the parser that reports
 * success and writes its result.
 */
#include <gtest/gtest.h>

#include "model/CDDuration.h"

TEST(CDDuration, ArithmeticLeavesOperandsAndUpdatesInPlace)
{
    CDDuration a(100), b(50);
    EXPECT_EQ((a + b).getTimeInFrames(), 150);
    EXPECT_EQ((a - b).getTimeInFrames(), 50);
    EXPECT_EQ(a.getTimeInFrames(), 100);
    EXPECT_EQ(b.getTimeInFrames(), 50);

    CDDuration r = (a += b);
    EXPECT_EQ(a.getTimeInFrames(), 150);
    EXPECT_EQ(r.getTimeInFrames(), 150);
    // Subtracting 200 from 150 gives -50: durations may go negative, and -= returns the new value
    // just as += does.
    r = (a -= CDDuration(200));
    EXPECT_EQ(a.getTimeInFrames(), -50);
    EXPECT_EQ(r.getTimeInFrames(), -50);

    // The three-part constructor does not range-check: 70 seconds simply adds 70 × 75 = 5250
    // frames.
    EXPECT_EQ(CDDuration(1, 70, 100).getTimeInFrames(), 4500 + 5250 + 100);
}

TEST(CDDuration, TextForm)
{
    struct Case { int frames; const char* text; };
    // Negative values split by truncation, so -76 is -1 second and -1 frame, each part printed
    // with its own sign.
    const Case cases[] = {
        { 0, "00:00:00" }, { 150, "00:02:00" }, { 100 * 4500, "100:00:00" },
        { 99 * 4500 + 59 * 75 + 74, "99:59:74" }, { -1, "00:00:-1" }, { -76, "00:-1:-1" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDDuration(c.frames).toString(), juce::String(c.text)) << c.frames;

    CDDuration n(-76);
    EXPECT_EQ(n.mins(), 0);
    EXPECT_EQ(n.secs(), -1);
    EXPECT_EQ(n.frms(), -1);
}

TEST(CDDuration, ConvertString)
{
    struct Case { const char* text; bool ok; int frames; };
    const Case cases[] = {
        { "", true, 0 },
        { "150", true, 150 },
        { "00:02:00", true, 150 },
        { "00:00:79", true, 79 },
        { "00:01:04", true, 79 },
        { "99:59:79", true, 99 * 4500 + 59 * 75 + 79 },
        { "00:60:00", false, 0 },
        { "1:02:03", false, 0 },
        { "00:02:00 ", false, 0 },
        { "-5", false, 0 },
        { "2147483647", true, 2147483647 },
        { "2147483648", false, 0 },
        { "99999999999999999999", false, 0 },
    };
    for (const auto& c : cases)
    {
        // Starting at 12345 shows that a failed parse still writes 0, while empty text succeeds
        // with 0.
        CDDuration out(12345);
        EXPECT_EQ(CDDuration::convertString(c.text, out), c.ok) << c.text;
        EXPECT_EQ(out.getTimeInFrames(), c.frames) << c.text;
    }
}
