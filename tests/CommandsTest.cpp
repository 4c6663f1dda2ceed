/*
 * Tests the main window's command table, menus, undo and redo, help links and saving of the audio
 * device state, all through the JUCE command manager. The fixture builds a MainWindow with
 * scripted answers to its start-up prompts, makes the MainComponent the manager's first target,
 * and sends web-page launches into a vector so opened addresses can be checked without a browser.
 * Starting the playback timer stands for playing, and the tests expect every command to be
 * disabled while it runs. TearDown removes the fixture's global hooks before the window is
 * destroyed.
 */
#include <gtest/gtest.h>

#include "app/MainComponent.h"
#include "app/MainWindow.h"
#include "app/StoredSettings.h"
#include "lookandfeel/WebPageLauncher.h"
#include "support/ProjectRows.h"
#include "support/RecordingPrompter.h"

namespace
{
// A change that only counts how often it was done and undone.
struct CountingAction : juce::UndoableAction
{
    // Holds a reference, so the counter must outlive the action once the undo history owns it.
    explicit CountingAction(int& v) : value(v) {}
    bool perform() override { ++value; return true; }
    bool undo() override { --value; return true; }
    int& value;
};

struct CommandsTest : ::testing::Test
{
    RecordingPrompter prompts;
    std::unique_ptr<MainWindow> window;
    MainComponent* main = nullptr;
    juce::ApplicationCommandManager* commands = nullptr;
    std::vector<juce::URL> opened;

    void SetUp() override
    {
        prompts.answer(1);  // "Master Type": Individual Files
        prompts.acknowledge();  // "Couldn't open an output device!"
        window = std::make_unique<MainWindow>();
        main = dynamic_cast<MainComponent*>(window->getContentComponent());
        ASSERT_NE(main, nullptr);
        commands = window->getCommandManager();
        commands->setFirstCommandTarget(main);
        // Drops the start-up prompts so that later checks, such as the empty list at the end of
        // the help test, see only prompts the test itself caused.
        prompts.clear();
        // Records each address instead of launching it; the lambda captures this, so the handler
        // must be reset in TearDown.
        WebPageLauncher::setHandler([this](const juce::URL& url) { opened.push_back(url); });
    }

    void TearDown() override
    {
        // Resets the global handler first so no later launch writes into this fixture's vector
        // after it is gone.
        WebPageLauncher::setHandler({});
        // Stops simulated playback so a running timer neither fires during destruction nor makes
        // the next test start out disabled.
        main->getPlayback().stopTimer();
        // The content component belongs to the window, so the manager must stop pointing at it
        // before the window is reset.
        commands->setFirstCommandTarget(nullptr);
        window.reset();
    }

    // Asks the component directly rather than the manager, so this reflects the current state at
    // the moment of the call; enabled means the isDisabled flag is clear.
    bool active(int id)
    {
        juce::ApplicationCommandInfo info(id);
        main->getCommandInfo(id, info);
        return (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
    }

    // The menu's items: text, command, enabled, key text.
    struct Item { juce::String text; int id; bool enabled; juce::String key; };
    std::vector<Item> items(int menuIndex)
    {
        std::vector<Item> result;
        // An index outside 0 to 3 must give an empty menu, as the checks for 4 and -1 expect.
        const juce::PopupMenu menu = main->getMenuForIndex(menuIndex, {});
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        {
            const auto& item = it.getItem();
            // Each item must be bound to the manager, so its enabled state and key text come from
            // the command's own info.
            EXPECT_EQ(item.commandManager, commands);
            result.push_back({ item.text, item.itemID, item.isEnabled, item.shortcutKeyDescription });
        }
        return result;
    }
};
}

TEST_F(CommandsTest, CommandTableAsRegistered)
{
    juce::Array<juce::CommandID> ids;
    main->getAllCommands(ids);
    // The exact order is pinned, with Tech Support registered after Undo and Redo.
    EXPECT_EQ(ids, juce::Array<juce::CommandID>({ 0x2000, 0x2001, 0x2002, 0x2004, 0x2005, 0x2003, 0x2006, 0x2010 }));

    const auto ctrl = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    struct Row { int id; const char* name; const char* description; juce::Array<juce::KeyPress> keys; };
    const Row table[] = {
        { 0x2000, "Audio Settings", "Change audio settings", {} },
        { 0x2001, "Instructions", "Download Instruction Pdf", {} },
        { 0x2002, "About", "Show about box", {} },
        { 0x2003, "Tech Support", "Download Tech Support Pdf", {} },
        { 0x2004, "Undo", "Undoes the last operation.", { juce::KeyPress('z', ctrl, 0) } },
        { 0x2005, "Redo", "Redoes the last operation.",
          { juce::KeyPress('z', ctrl | shift, 0), juce::KeyPress('y', ctrl, 0) } },
        { 0x2006, "Export Tracks as WAV...", "Writes each track as a WAV file into a folder", {} },
        { 0x2010, "PQ Sheet...", "Writes the PQ sheet of the master as a PDF", {} },
    };
    for (const auto& row : table)
    {
        SCOPED_TRACE(row.name);
        const auto* info = commands->getCommandForID(row.id);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->shortName, row.name);
        EXPECT_EQ(info->description, row.description);
        EXPECT_EQ(info->categoryName, "General");
        // Only isDisabled may vary; any other flag on a command fails here.
        EXPECT_EQ(info->flags & ~juce::ApplicationCommandInfo::isDisabled, 0);
        EXPECT_EQ(info->defaultKeypresses, row.keys);
        // The live mappings must equal the defaults, so Redo keeps both of its keys and the other
        // commands have none.
        EXPECT_EQ(commands->getKeyMappings()->getKeyPressesAssignedToCommand(row.id), row.keys);
    }

    // An unknown id leaves the info as it was.
    juce::ApplicationCommandInfo unknown(0x20FF);
    unknown.shortName = "untouched";
    main->getCommandInfo(0x20FF, unknown);
    EXPECT_EQ(unknown.shortName, "untouched");
    juce::ApplicationCommandTarget::InvocationInfo invocation(0x20FF);
    // An unknown id is not handled, so the manager could pass it on to another target.
    EXPECT_FALSE(main->perform(invocation));
}

TEST_F(CommandsTest, MenusShowTheCommandsAndTheirState)
{
    EXPECT_EQ(main->getMenuBarNames(), juce::StringArray({ "Tools", "Edit", "Help", "Tech Support" }));

    auto tools = items(0);
    ASSERT_EQ(tools.size(), 3u);
    EXPECT_EQ(tools[0].text, "Audio Settings");
    EXPECT_EQ(tools[0].id, 0x2000);
    EXPECT_TRUE(tools[0].enabled);
    // The WAV export and the PQ sheet: on once the project has rows, for any master type.
    EXPECT_EQ(tools[1].text, "Export Tracks as WAV...");
    EXPECT_EQ(tools[1].id, 0x2006);
    EXPECT_FALSE(tools[1].enabled);
    EXPECT_EQ(tools[2].text, "PQ Sheet...");
    EXPECT_EQ(tools[2].id, 0x2010);
    EXPECT_FALSE(tools[2].enabled);
    // A single row is enough to enable both items; the clear returns the project to empty for the
    // later checks.
    main->cdItem.items.add(ProjectRows::row(1, 1, 300));
    EXPECT_TRUE(items(0)[1].enabled);
    EXPECT_TRUE(items(0)[2].enabled);
    main->cdItem.items.clear();

    auto edit = items(1);
    ASSERT_EQ(edit.size(), 2u);
    EXPECT_EQ(edit[0].text, "Undo");
    EXPECT_EQ(edit[1].text, "Redo");
    EXPECT_FALSE(edit[0].enabled);  // nothing to undo in a new project
    EXPECT_FALSE(edit[1].enabled);

    auto help = items(2);
    ASSERT_EQ(help.size(), 2u);
    EXPECT_EQ(help[0].text, "Instructions");
    EXPECT_EQ(help[1].text, "About");

    auto support = items(3);
    ASSERT_EQ(support.size(), 1u);
    EXPECT_EQ(support[0].text, "Tech Support");
    EXPECT_EQ(support[0].id, 0x2003);

    EXPECT_TRUE(items(4).empty());
    EXPECT_TRUE(items(-1).empty());

    // While the play timer runs every item shows disabled.
    int value = 0;
    // Gives Undo something to act on, so the disabling that follows is due to the timer alone and
    // not to an empty history.
    main->perform(new CountingAction(value), "Change", true);
    main->getPlayback().startTimer(40);
    for (int menu = 0; menu < 4; ++menu)
        for (const auto& item : items(menu))
            EXPECT_FALSE(item.enabled) << item.text;
    main->getPlayback().stopTimer();
    // Once the timer stops, Undo comes back because the action is still in the history.
    EXPECT_TRUE(items(1)[0].enabled);

    // With rows, "PQ Sheet..." is on.
    ProjectRows::append(main->cdItem, 1, 1);
    EXPECT_TRUE(items(0)[2].enabled);
}

TEST_F(CommandsTest, UndoAndRedoFollowTheHistoryAndStopDuringPlayback)
{
    int value = 0;
    // These four stay enabled with an empty history.
    for (int id : { 0x2000, 0x2001, 0x2002, 0x2003 })
        EXPECT_TRUE(active(id));
    EXPECT_FALSE(active(0x2004));
    EXPECT_FALSE(active(0x2005));

    main->perform(new CountingAction(value), "Change", true);
    EXPECT_TRUE(active(0x2004));
    EXPECT_FALSE(active(0x2005));

    // Playing: nothing is active, and the Undo key does nothing.
    main->getPlayback().startTimer(40);
    // The range from 0x2000 to 0x2005 also covers Tech Support.
    for (int id = 0x2000; id <= 0x2005; ++id)
        EXPECT_FALSE(active(id)) << id;
    const juce::KeyPress undoKey('z', juce::ModifierKeys::commandModifier, 0);
    // The key press and the direct invocation are both refused, so value stays at 1.
    commands->getKeyMappings()->keyPressed(undoKey, main);
    EXPECT_FALSE(commands->invokeDirectly(0x2004, false));
    EXPECT_EQ(value, 1);

    main->getPlayback().stopTimer();
    // The same key, after playback stops, undoes the action and takes value from 1 back to 0.
    EXPECT_TRUE(commands->getKeyMappings()->keyPressed(undoKey, main));
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(active(0x2004));
    EXPECT_TRUE(active(0x2005));

    // Redo performs the action again, taking value from 0 to 1.
    EXPECT_TRUE(commands->invokeDirectly(0x2005, false));
    EXPECT_EQ(value, 1);

    // A new project starts without history.
    main->newProject();
    EXPECT_FALSE(active(0x2004));
    EXPECT_FALSE(active(0x2005));
}

TEST_F(CommandsTest, HelpPagesOpenOnlyWellFormedAddresses)
{
    // The settings are shared by every test, so both keys are removed at the end.
    auto* props = StoredSettings::getInstance()->getProps();
    props->setValue("helpPage", "http://127.0.0.1:8/pdf/plindor.pdf");
    props->setValue("supportPage", "http://127.0.0.1:8/faq/ddp-support.asp");

    EXPECT_TRUE(main->perform(juce::ApplicationCommandTarget::InvocationInfo(0x2001)));
    EXPECT_TRUE(main->perform(juce::ApplicationCommandTarget::InvocationInfo(0x2003)));
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].toString(true), "http://127.0.0.1:8/pdf/plindor.pdf");
    EXPECT_EQ(opened[1].toString(true), "http://127.0.0.1:8/faq/ddp-support.asp");

    // Each malformed value still counts as handled, yet nothing more is opened and no prompt
    // appears.
    for (const char* bad : { "no address at all", "", "http://", "ftp:/x", "www.plindor.example/help" })
    {
        props->setValue("helpPage", bad);
        props->setValue("supportPage", bad);
        EXPECT_TRUE(main->perform(juce::ApplicationCommandTarget::InvocationInfo(0x2001)));
        EXPECT_TRUE(main->perform(juce::ApplicationCommandTarget::InvocationInfo(0x2003)));
        EXPECT_EQ(opened.size(), 2u) << bad;
    }
    EXPECT_TRUE(prompts.shown.empty());

    props->removeValue("helpPage");
    props->removeValue("supportPage");
}

TEST_F(CommandsTest, AudioDeviceStateIsSavedAtOnce)
{
    auto* props = StoredSettings::getInstance()->getProps();
    // A stale value saved beforehand means a match on disk later can only come from
    // storeAudioDeviceState.
    props->setValue("audioDeviceState", "stale");
    props->saveIfNeeded();

    main->storeAudioDeviceState();

    const auto state = main->deviceManager.createStateXml();
    // With no device state the stored value is expected to be an empty string.
    const juce::String expected = state != nullptr ? state->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                                   : juce::String();
    EXPECT_EQ(props->getValue("audioDeviceState"), expected);

    // On disk already, without waiting for the delayed save.
    juce::PropertiesFile onDisk(props->getFile(), StoredSettings::makeOptions());
    EXPECT_EQ(onDisk.getValue("audioDeviceState"), expected);
    // Only a non-empty value has to parse as XML.
    if (expected.isNotEmpty())
        EXPECT_NE(juce::parseXML(onDisk.getValue("audioDeviceState")), nullptr);
}
