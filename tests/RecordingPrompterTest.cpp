#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "support/RecordingPrompter.h"

// The test double holds tests to their script: every box it was not told to
// expect, every label that is not on the box and every answer left over
// fails the test that uses it.
TEST(RecordingPrompter, FailsOnWhatTheScriptDoesNotSay)
{
    EXPECT_NONFATAL_FAILURE({ RecordingPrompter p; p.error("x"); }, "unexpected box \"Error!\": \"x\" [OK]");
    EXPECT_NONFATAL_FAILURE(
        {
            RecordingPrompter p;
            p.answer("Yes");
            p.error("x");
        },
        "scripted button \"Yes\" is not on the box");
    EXPECT_NONFATAL_FAILURE(
        {
            RecordingPrompter p;
            p.answer(2);
            p.askYesNo({}, "q");
        },
        "scripted button 2 is not on the box");
    EXPECT_NONFATAL_FAILURE({ RecordingPrompter p; p.answer("OK"); }, "scripted answer never asked for: OK");
    EXPECT_NONFATAL_FAILURE({ RecordingPrompter p; p.answerFiles({}); }, "scripted file choice never asked for");
    EXPECT_NONFATAL_FAILURE({ RecordingPrompter p; p.chooseFilesToOpen("Open", {}, "*"); },
                            "unexpected file chooser \"Open\"");
    EXPECT_NONFATAL_FAILURE({ RecordingPrompter p; p.chooseFileToSave("Save", "*.bin"); },
                            "unexpected save file chooser \"Save\"");
}

TEST(RecordingPrompter, AnswersFromTheScriptInOrder)
{
    RecordingPrompter p;
    p.answer("No");
    p.acknowledge();
    p.answerIfAsked("OK");  // never needed: no failure
    EXPECT_FALSE(p.askYesNo({}, "Delete?"));
    p.warning("careful");
    EXPECT_EQ(p.messages(), juce::StringArray({ "Delete?", "careful" }));
    EXPECT_EQ(p.titles(), juce::StringArray({ "", "Warning!" }));
}
