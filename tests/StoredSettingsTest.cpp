/*
 * Checks how StoredSettings creates, copies forward, saves and reads its properties file, plus the
 * permissions of the cache folder and the parsing of two recorder-test settings. The settings
 * object is a process-wide singleton whose pending values reach the disk when it is deleted, so
 * every fixture test starts and ends with no instance and neither file present.
 */
#include <gtest/gtest.h>

#include "app/StoredSettings.h"
#include "app/UserFolders.h"

#include <sys/stat.h>

namespace
{
struct SettingsFiles : ::testing::Test
{
    void SetUp() override
    {
        // The instance is deleted before the files, so a pending save cannot write the file again
        // after it has been removed.
        StoredSettings::deleteInstance();
        UserFolders::settingsFile().deleteFile();
        UserFolders::olderSettingsFile().deleteFile();
    }
    void TearDown() override
    {
        StoredSettings::deleteInstance();
        UserFolders::settingsFile().deleteFile();
        UserFolders::olderSettingsFile().deleteFile();
    }
};
}

TEST_F(SettingsFiles, NewFileGetsTheSevenDefaultsAndNoIncISRC)
{
    auto* s = StoredSettings::getInstance();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s, StoredSettings::getInstance());
    StoredSettings::deleteInstance();  // writes the pending defaults

    const auto file = UserFolders::settingsFile();
    ASSERT_TRUE(file.existsAsFile());
    // The file lives in the program's own folder under the settings directory.
    EXPECT_TRUE(file.getFullPathName().endsWith("Zelvo_Plindor/Zelvo_Plindor.settings"));

    juce::PropertiesFile props(file, StoredSettings::makeOptions());
    const std::pair<const char*, const char*> defaults[] = {
        { "preroll", "10" }, { "indexoffset", "10" }, { "defaultpause", "150" }, { "defaulttablelayout", "" },
        { "lastMainWindowPos", "" }, { "timedisplay", "1" }, { "audioDeviceState", "" },
    };
    for (auto [key, value] : defaults)
    {
        EXPECT_TRUE(props.containsKey(key)) << key;
        EXPECT_EQ(props.getValue(key), juce::String(value)) << key;
    }
    EXPECT_FALSE(props.containsKey("incISRC"));
    // Exactly seven keys, so no extra default creeps in.
    EXPECT_EQ(props.getAllProperties().size(), 7);
}

TEST_F(SettingsFiles, OlderFileIsCopiedAtOnceAndLeftInPlace)
{
    const auto older = UserFolders::olderSettingsFile();
    older.getParentDirectory().createDirectory();
    {
        juce::PropertiesFile old(older, StoredSettings::makeOptions());
        old.setValue("defaultpause", "75");
        old.setValue("myOwnKey", "kept");
        ASSERT_TRUE(old.save());
    }

    auto* s = StoredSettings::getInstance();
    ASSERT_NE(s, nullptr);
    // Written at once, not after the save delay.
    ASSERT_TRUE(UserFolders::settingsFile().existsAsFile());
    juce::PropertiesFile copied(UserFolders::settingsFile(), StoredSettings::makeOptions());
    EXPECT_EQ(copied.getValue("defaultpause"), "75");
    EXPECT_EQ(copied.getValue("myOwnKey"), "kept");
    // The copy carries only the older file's keys; defaults such as timedisplay are not added to
    // it.
    EXPECT_FALSE(copied.containsKey("timedisplay"));
    EXPECT_TRUE(older.existsAsFile());

    // Later starts read only the new file.
    StoredSettings::deleteInstance();
    {
        juce::PropertiesFile old(older, StoredSettings::makeOptions());
        old.setValue("defaultpause", "300");
        old.save();
    }
    // Once the new file exists, later changes to the older file are ignored and 75 remains.
    EXPECT_EQ(StoredSettings::getInstance()->getProps()->getValue("defaultpause"), "75");
}

TEST_F(SettingsFiles, ChangesReachTheDiskWhenTheInstanceIsDeleted)
{
    StoredSettings::getInstance()->getProps()->setValue("defaultpause", "225");
    StoredSettings::deleteInstance();
    juce::PropertiesFile props(UserFolders::settingsFile(), StoredSettings::makeOptions());
    // The value written through the instance shows up in a separate reader of the same file.
    EXPECT_EQ(props.getValue("defaultpause"), "225");

    // A new instance after deletion reads it back.
    EXPECT_EQ(StoredSettings::getInstance()->getProps()->getIntValue("defaultpause"), 225);
}

TEST_F(SettingsFiles, CorruptFileReadsAsEmpty)
{
    UserFolders::settingsFile().getParentDirectory().createDirectory();
    // A truncated XML file; reading it must yield no values rather than fail.
    UserFolders::settingsFile().replaceWithText("<PROPERTIES><VALUE name=");
    auto* s = StoredSettings::getInstance();
    EXPECT_EQ(s->getProps()->getValue("defaultpause", "150"), "150");
}

TEST(UserFoldersTest, CacheFolderIsPrivate)
{
    const auto folder = UserFolders::cacheFolder();
    ASSERT_TRUE(folder.isDirectory());
    EXPECT_TRUE(folder.getFullPathName().endsWith("Zelvo_Plindor"));
    struct stat info;
    ASSERT_EQ(stat(folder.getFullPathName().toRawUTF8(), &info), 0);
    // Only the owner's read, write and search bits are set; group and other bits are all zero.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(SettingsFiles, RecorderTestSettingsAreReadButNeverWrittenByDefault)
{
    auto* s = StoredSettings::getInstance();
    ASSERT_NE(s, nullptr);
    // With neither key stored, there are no virtual drives and real drives stay enabled.
    EXPECT_TRUE(StoredSettings::getVirtualDrives().empty());
    EXPECT_TRUE(StoredSettings::getRealDrivesEnabled());
    EXPECT_FALSE(s->getProps()->containsKey("virtualDrives"));
    EXPECT_FALSE(s->getProps()->containsKey("realDrives"));

    s->getProps()->setValue("virtualDrives", " /tmp/rec a ;;/tmp/rec b; ");
    s->getProps()->setValue("realDrives", "0");
    // Entries split on semicolons, with surrounding spaces trimmed and empty entries dropped;
    // inner spaces stay.
    EXPECT_EQ(StoredSettings::getVirtualDrives(), (std::vector<std::string> { "/tmp/rec a", "/tmp/rec b" }));
    // "0" turns real drives off.
    EXPECT_FALSE(StoredSettings::getRealDrivesEnabled());
}
