#include <gtest/gtest.h>

#include "app/ChooserStart.h"
#include "support/TestEnvironment.h"

// A file chooser that its caller starts nowhere in particular opens where the
// user last chose something in this run, else in the home folder; never in
// the program's working folder.
TEST(ChooserStart, NoFolderGivenIsTheLastFolderUsedOrHome)
{
    ChooserStart::forget();
    const juce::File home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    const juce::File work = TestEnvironment::freshFolder("chooser-working-folder");
    const juce::File audio = TestEnvironment::freshFolder("chooser-audio");
    const juce::File other = TestEnvironment::freshFolder("chooser-other");
    work.setAsCurrentWorkingDirectory();

    EXPECT_EQ(ChooserStart::folderFor({}), home);

    // A folder the caller names wins.
    EXPECT_EQ(ChooserStart::folderFor(other), other);

    // Chosen files: their folder; a chosen folder: itself.
    ChooserStart::remember(audio.getChildFile("01 First.wav"));
    EXPECT_EQ(ChooserStart::folderFor({}), audio);
    ChooserStart::remember(other);
    EXPECT_EQ(ChooserStart::folderFor({}), other);
    ChooserStart::remember({});  // a cancelled chooser changes nothing
    EXPECT_EQ(ChooserStart::folderFor({}), other);

    // A folder gone since: home again.
    other.deleteRecursively();
    EXPECT_EQ(ChooserStart::folderFor({}), home);

    ChooserStart::forget();
    TestEnvironment::root().setAsCurrentWorkingDirectory();
}
