/*
 * Checks DiscValidator against project contents. A table of cases each builds a CDItem, lists the
 * message boxes it expects in order and the answers to give to its questions, and states the value
 * check() must return. The table test scripts a RecordingPrompter from that list before running
 * check(), then compares every shown box's message, title, icon and buttons. Separate tests cover
 * what the table cannot: questions asked again in a second run, the MCN selection callback firing
 * before the box, an existing source file, and how check() sets the disc language.
 */
#include <functional>

#include <gtest/gtest.h>

#include "app/DiscValidator.h"
#include "model/CDItem.h"
#include "model/TextRules.h"
#include "support/ProjectRows.h"
#include "support/RecordingPrompter.h"
#include "support/TestEnvironment.h"

namespace
{
// Tail of the ISRC format question; cases prefix it with the track, e.g. "Track 3".
const juce::String isrcFormatQuestion =
    " has an ISRC code with an invalid format. Use CCXXXYYNNNNN, where CC is the 2-character country code "
    "(uppercase), XXX is the alphanumeric registrant code (uppercase), YY are the last two digits of the year "
    "and NNNNN is a unique 5-digit number\n\nIgnore?";

using ProjectRows::append;
using ProjectRows::threeTracks;

// Finds the row of a track and index point; returns null when the project has none, so cases must
// name rows that their setup created.
IndexItemPtr rowOf(CDItem& cd, int track, int index)
{
    for (auto& r : cd.items)
        if (r->track == track && r->index == index)
            return r;
    return nullptr;
}

// A string of n copies of c, used both for text lengths and for single characters outside ASCII.
juce::String chars(int n, juce::juce_wchar c = 'a')
{
    return juce::String::repeatedString(juce::String::charToString(c), n);
}

// One expected message box; a case lists them in the order they must appear.
struct Box
{
    Prompter::Icon icon;
    juce::String title;
    juce::String message;
};

// Errors always carry the warning icon and the title "Error!"; questions have an empty title
// unless a case names one.
Box error(const juce::String& message) { return { Prompter::Icon::warning, "Error!", message }; }
Box question(const juce::String& message, const juce::String& title = {}) { return { Prompter::Icon::question, title, message }; }

struct Case
{
    const char* name;
    std::function<void(CDItem&)> setup;
    std::vector<Box> boxes;     // in order
    std::vector<int> answers;   // 0 "Yes", 1 "No", for the questions in order
    int result;
};

// Lets gtest print a failing case by its name instead of its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class DiscValidatorTable : public ::testing::TestWithParam<Case> {};
}

TEST_P(DiscValidatorTable, BoxesAndResult)
{
    const auto& c = GetParam();
    CDItem cd;
    c.setup(cd);
    // The script follows the boxes the case expects: "OK" for an error, the
    // case's next answer for a question.
    RecordingPrompter prompter;
    // Errors take "OK"; each question takes the next answer, and the two asserts make a case's
    // answers match its questions one to one.
    size_t nextAnswer = 0;
    for (const auto& box : c.boxes)
    {
        if (box.icon != Prompter::Icon::question)
        {
            prompter.answer("OK");
            continue;
        }
        ASSERT_LT(nextAnswer, c.answers.size()) << "a question without an answer in the case";
        prompter.answer(c.answers[nextAnswer++]);
    }
    ASSERT_EQ(nextAnswer, c.answers.size()) << "answers without a question in the case";

    DiscValidator validator(cd);
    EXPECT_EQ(validator.check(), c.result);

    // On a count mismatch, all shown messages are joined into the failure text.
    ASSERT_EQ(prompter.shown.size(), c.boxes.size()) << prompter.messages().joinIntoString(" | ");
    for (size_t i = 0; i < c.boxes.size(); ++i)
    {
        const auto& shown = prompter.shown[i];
        EXPECT_EQ(shown.message, c.boxes[i].message);
        EXPECT_EQ(shown.title, c.boxes[i].title);
        EXPECT_EQ(shown.icon, c.boxes[i].icon);
        if (c.boxes[i].icon == Prompter::Icon::question)
            EXPECT_EQ(shown.buttons, juce::StringArray({ "Yes", "No" }));
        else
            EXPECT_EQ(shown.buttons, juce::StringArray({ "OK" }));
    }
}

// Expected results in this table are 0 when an error is shown or a question is answered No, 1 with
// no boxes, and otherwise one more than the number of questions accepted. 80 minutes are 360000
// frames at 75 per second, so 150 + 359800 + an index offset of 51 gives 360001, one frame over.
static const Case validationCases[] = {
    { "Valid", threeTracks, {}, {}, 1 },
    { "Empty", [](CDItem&) {}, { error("Empty project.") }, {}, 0 },

    // Length: 150 pregap + 359850 = exactly 80 minutes.
    { "EightyMinutesExactly", [](CDItem& cd) { append(cd, 1, 1, 359850); }, {}, {}, 1 },
    { "OneFrameOverAskedNo", [](CDItem& cd) { append(cd, 1, 1, 359851); },
      { question("Maximum length is 80 minutes!\n\nIgnore?") }, { 1 }, 0 },
    { "OneFrameOverAccepted", [](CDItem& cd) { append(cd, 1, 1, 359851); },
      { question("Maximum length is 80 minutes!\n\nIgnore?") }, { 0 }, 2 },
    { "IndexOffsetCounts", [](CDItem& cd) { append(cd, 1, 1, 359800)->indexOffset = 51; },
      { question("Maximum length is 80 minutes!\n\nIgnore?") }, { 0 }, 2 },
    { "DataRowsDoNotCount", [](CDItem& cd) {
          // The audio already fills exactly 80 minutes, so the 9000-block data row would go over
          // if it counted.
          append(cd, 1, 1, 359850);
          auto d = makeIndexItem();
          d->track = 2; d->index = 1; d->length = CDDuration(9000);
          cd.dataItems.add(d);
      }, {}, {}, 1 },

    // Track count.
    { "NinetyNineTracks", [](CDItem& cd) { for (int t = 1; t <= 99; ++t) append(cd, t, 1, 300); }, {}, {}, 1 },
    { "HundredTracks", [](CDItem& cd) { for (int t = 1; t <= 100; ++t) append(cd, t, 1, 300); },
      { error("Maximum number of tracks is 99.") }, {}, 0 },

    // MCN.
    { "ValidMCN", [](CDItem& cd) { threeTracks(cd); cd.mcn = "4006381333931"; }, {}, {}, 1 },
    { "WrongCheckDigit", [](CDItem& cd) { threeTracks(cd); cd.mcn = "4006381333932"; },
      { question("Invalid MCN checksum digit found at position 13!\n\nFound: 2\nCorrect value: 1\n\nIgnore?") }, { 1 }, 0 },
    { "WrongCheckDigitAccepted", [](CDItem& cd) { threeTracks(cd); cd.mcn = "4006381333932"; },
      { question("Invalid MCN checksum digit found at position 13!\n\nFound: 2\nCorrect value: 1\n\nIgnore?") }, { 0 }, 2 },
    { "ShortMCNSkipsCheckDigit", [](CDItem& cd) { threeTracks(cd); cd.mcn = "1234"; },
      { question("MCN should be a 13 digit number!\n\nIgnore?") }, { 0 }, 2 },
    { "MCNWithDashes", [](CDItem& cd) { threeTracks(cd); cd.mcn = "400-6381333931"; },
      { question("MCN should be a 13 digit number!\n\nIgnore?") }, { 1 }, 0 },

    // Index points and track lengths.
    { "LonePauseRow", [](CDItem& cd) { append(cd, 1, 1, 750); append(cd, 2, 0, 750); },
      { error("Track 2 has no index point 1.") }, {}, 0 },
    { "PauseAndIndexOnePass", [](CDItem& cd) { append(cd, 1, 1, 750); append(cd, 2, 0, 150); append(cd, 2, 1, 150); }, {}, {}, 1 },
    { "HundredIndexes", [](CDItem& cd) {
          // Index 1 plus indexes 2 to 100 give track 1 a hundred index points.
          append(cd, 1, 1, 750);
          for (int i = 1; i <= 99; ++i) append(cd, 1, i + 1, 75);
      }, { error("Track 1 has more than 99 indexes.") }, {}, 0 },
    { "Track299Frames", [](CDItem& cd) { append(cd, 1, 1, 750); append(cd, 2, 0, 100); append(cd, 2, 1, 199); },
      { error("Track 2 is shorter than 4 seconds.") }, {}, 0 },
    { "Track300Frames", [](CDItem& cd) { append(cd, 1, 1, 750); append(cd, 2, 0, 100); append(cd, 2, 1, 200); }, {}, {}, 1 },
    { "PregapCountsForTrackOne", [](CDItem& cd) { append(cd, 1, 1, 150); }, {}, {}, 1 },
    { "TrackOneShort", [](CDItem& cd) { append(cd, 1, 1, 149); },
      { error("Track 1 is shorter than 4 seconds.") }, {}, 0 },

    // Questions on rows.
    { "TextOnIndexTwo", [](CDItem& cd) { threeTracks(cd); append(cd, 3, 2, 75)->message = "m"; },
      { question("Track 3 has CD Text data on an index point other than 1!\n\nIgnore?") }, { 1 }, 0 },
    { "ZeroLengthAskedOnce", [](CDItem& cd) {
          // Tracks 2 and 5 each have a zero-length index point, yet only track 2's question is
          // shown.
          append(cd, 1, 1, 750);
          append(cd, 2, 1, 750); append(cd, 2, 2, 0);
          append(cd, 3, 1, 750);
          append(cd, 4, 1, 750);
          append(cd, 5, 1, 750); append(cd, 5, 2, 0);
      }, { question("Track 2 has an index point with a length of 0 seconds!\n\nIgnore?") }, { 0 }, 2 },
    { "ISRCOnFirstRow", [](CDItem& cd) { threeTracks(cd); rowOf(cd, 3, 1)->isrc = "USRC17607839"; }, {}, {}, 1 },
    { "ISRCOnPausedTrack", [](CDItem& cd) { threeTracks(cd); rowOf(cd, 2, 1)->isrc = "USRC17607839"; },
      { question("Track 2 has an ISRC code on an index point other than the first!\n\nIgnore?\n\n", "Warning!") }, { 1 }, 0 },
    { "ISRCLowerCase", [](CDItem& cd) { threeTracks(cd); rowOf(cd, 3, 1)->isrc = "usrc17607839"; },
      { question("Track 3" + isrcFormatQuestion) }, { 1 }, 0 },
    { "ISRCWithDashes", [](CDItem& cd) { threeTracks(cd); rowOf(cd, 3, 1)->isrc = "US-RC1-76-07839"; },
      { question("Track 3" + isrcFormatQuestion) }, { 0 }, 2 },
    { "SeveralKindsAccepted", [](CDItem& cd) {
          // Three questions in one run, shown in the order MCN, ISRC position, ISRC format;
          // accepting all three gives 4.
          threeTracks(cd);
          cd.mcn = "4006381333932";
          rowOf(cd, 2, 1)->isrc = "us-rc17607839";
      }, { question("Invalid MCN checksum digit found at position 13!\n\nFound: 2\nCorrect value: 1\n\nIgnore?"),
           question("Track 2 has an ISRC code on an index point other than the first!\n\nIgnore?\n\n", "Warning!"),
           question("Track 2" + isrcFormatQuestion) }, { 0, 0, 0 }, 4 },

    // Source files.
    { "MissingSourceFile", [](CDItem& cd) {
          // The expected error shows the folder and file name joined with a slash.
          threeTracks(cd);
          auto r = rowOf(cd, 2, 1);
          r->fileDir = "/nonexistent/folder";
          r->fileName = "gone.wav";
      }, { error("File /nonexistent/folder/gone.wav does not exist.") }, {}, 0 },
    { "PauseRowNeverLookedUp", [](CDItem& cd) { threeTracks(cd); rowOf(cd, 2, 0)->fileDir = "/nonexistent"; }, {}, {}, 1 },

    // CD-TEXT characters and lengths.
    { "TrackTitleLatin1", [](CDItem& cd) { threeTracks(cd); rowOf(cd, 1, 1)->title = "Caf" + chars(1, 0xE9); }, {}, {}, 1 },
    { "TrackTitleC1Control", [](CDItem& cd) { threeTracks(cd); rowOf(cd, 1, 1)->title = "a" + chars(1, 0x80); },
      { error("Track 1 has non ISO 8859-1 character(s) in CD text.") }, {}, 0 },
    { "TrackComposerQuote", [](CDItem& cd) { threeTracks(cd); rowOf(cd, 3, 1)->composer = "it" + chars(1, 0x2019) + "s"; },
      { error("Track 3 has non ISO 8859-1 character(s) in CD text.") }, {}, 0 },
    { "DiscArrangerQuote", [](CDItem& cd) { threeTracks(cd); cd.discArranger = chars(1, 0x2019); },
      { error("Disc has non ISO 8859-1 character(s) in CD text.") }, {}, 0 },
    { "DiscIDNotTested", [](CDItem& cd) { threeTracks(cd); cd.discID = chars(1, 0x2019); }, {}, {}, 1 },
    { "Title160", [](CDItem& cd) { threeTracks(cd); rowOf(cd, 2, 1)->title = chars(160); cd.discTitle = chars(160); }, {}, {}, 1 },
    { "TrackTitle161", [](CDItem& cd) { threeTracks(cd); rowOf(cd, 2, 1)->title = chars(161); },
      { error("Track 2 has more than 160 characters in a CD text field.") }, {}, 0 },
    { "DiscTitle161", [](CDItem& cd) { threeTracks(cd); cd.discTitle = chars(161); },
      { error("Disc has more than 160 characters in a CD text field.") }, {}, 0 },
    { "TooManyPacks", [](CDItem& cd) {
          // 99 tracks, title and performer 160 characters each: far more than 256 packs.
          for (int t = 1; t <= 99; ++t)
          {
              // Each field takes 1 + 99 * 161 bytes, which round up to 1329 packs of 12 bytes, so
              // the expected count is 2 * 1329 + 3 = 2661.
              auto r = append(cd, t, 1, 300);
              r->title = chars(160);
              r->performer = chars(160, 'b');
          }
      }, { error(TextRules::tooManyPacksMessage(2 * ((1 + 99 * 161 + 11) / 12) + 3)) }, {}, 0 },
};

// Test names come from each case's name field, which gtest needs to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Rules, DiscValidatorTable, ::testing::ValuesIn(validationCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DiscValidator, QuestionsAreAskedAgainInTheNextRun)
{
    CDItem cd;
    append(cd, 1, 1, 750);
    append(cd, 2, 1, 750);
    append(cd, 2, 2, 0);
    RecordingPrompter prompter;
    prompter.answer("Yes");  // "...index point with a length of 0 seconds!", in each run
    prompter.answer("Yes");
    DiscValidator validator(cd);
    // Each run asks the question again, so both scripted answers are used and two boxes are shown
    // in all.
    EXPECT_EQ(validator.check(), 2);
    EXPECT_EQ(validator.check(), 2);
    EXPECT_EQ(prompter.shown.size(), 2u);
}

TEST(DiscValidator, WrongCheckDigitSelectsItBeforeAsking)
{
    CDItem cd;
    threeTracks(cd);
    cd.mcn = "4006381333932";
    RecordingPrompter prompter;
    prompter.answer(0);
    juce::Range<int> selected;
    // Stays 99 if the callback never runs, which makes the check below fail.
    size_t boxesWhenSelected = 99;
    DiscValidator validator(cd);
    validator.selectMcnCharacters = [&](juce::Range<int> r) { selected = r; boxesWhenSelected = prompter.shown.size(); };
    EXPECT_EQ(validator.check(), 2);
    // The range is the 13th character, 12 to 13 counted from zero, and it is selected while no box
    // has been shown yet.
    EXPECT_EQ(selected, juce::Range<int>(12, 13));
    EXPECT_EQ(boxesWhenSelected, 0u);
}

TEST(DiscValidator, ExistingSourceFilePasses)
{
    auto folder = TestEnvironment::freshFolder("validator");
    auto file = folder.getChildFile("track.wav");
    // The source file only has to exist; its content is not audio.
    ASSERT_TRUE(file.replaceWithText("x"));
    CDItem cd;
    threeTracks(cd);
    rowOf(cd, 1, 1)->fileDir = folder.getFullPathName();
    rowOf(cd, 1, 1)->fileName = file.getFileName();
    RecordingPrompter prompter;
    EXPECT_EQ(DiscValidator(cd).check(), 1);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST(DiscValidator, LanguageBecomesEnglishOnlyWithCDText)
{
    // Any one of a genre, a track title or a disc ID makes check() change language 0 to 9.
    const std::function<void(CDItem&)> setups[] = {
        [](CDItem& cd) { cd.genre = 5; },
        [](CDItem& cd) { rowOf(cd, 3, 1)->title = "T"; },
        [](CDItem& cd) { cd.discID = "ID"; },
    };
    for (const auto& setup : setups)
    {
        CDItem cd;
        threeTracks(cd);
        setup(cd);
        cd.language = 0;
        RecordingPrompter prompter;
        EXPECT_EQ(DiscValidator(cd).check(), 1);
        EXPECT_EQ(cd.language, 9);
    }
    // Without any of these, the language stays 0.
    CDItem plain;
    threeTracks(plain);
    plain.language = 0;
    RecordingPrompter prompter;
    EXPECT_EQ(DiscValidator(plain).check(), 1);
    EXPECT_EQ(plain.language, 0);

    // A language that is already set is kept, even with a genre present.
    CDItem german;
    threeTracks(german);
    german.genre = 5;
    german.language = 8;
    EXPECT_EQ(DiscValidator(german).check(), 1);
    EXPECT_EQ(german.language, 8);
}
