/*
 * Builds the main window around a MainComponent, whose commands and the application's are
 * registered with one command manager before the window is put on the desktop, given the component
 * as its menu bar, placed as last stored and shown. Teardown runs in the reverse order: the state
 * is stored first, then focus, menu bar and key listener are released, and the content goes before
 * the command manager it watches. Closing the window goes through the application's quit request,
 * and closeAllDocuments leaves the answer to the component.
 */
#include "MainWindow.h"

#include "MainComponent.h"
#include "StoredSettings.h"
#include "editor/FocusRelease.h"

namespace
{
juce::String applicationName()
{
    // Without a running application instance, a fixed name stands in.
    if (auto* app = juce::JUCEApplication::getInstance())
        return app->getApplicationName();
    return "Zelvo Plindor";
}
}

MainWindow::MainWindow()
    : juce::DocumentWindow(applicationName(),
                           juce::Colours::lightgrey, juce::DocumentWindow::allButtons, false)
{
    commandManager = std::make_unique<juce::ApplicationCommandManager>();

    setResizable(true, true);
    setResizeLimits(800, 600, 32768, 32768);
    setUsingNativeTitleBar(true);
    centreWithSize(921, 610);

    // The content must exist before the registration below, which asks the target for its command
    // list.
    auto* content = new MainComponent(this);

    commandManager->registerAllCommandsForTarget(content);
    if (auto* app = juce::JUCEApplication::getInstance())
        commandManager->registerAllCommandsForTarget(app);
    addKeyListener(commandManager->getKeyMappings());

    // The window owns the content from here; false keeps the centred size rather than resizing to
    // the content.
    setContentOwned(content, false);
    // On the desktop only now: the start-up questions come before the window shows.
    addToDesktop();
    setMenuBar(content);
    content->setApplicationCommandManagerToWatch(commandManager.get());
    content->setHeader();

    const juce::String state = StoredSettings::getInstance()->getProps()->getValue("lastMainWindowPos");
    if (state.isNotEmpty())
        restoreWindowStateFromString(state);

    setVisible(true);
}

MainWindow::~MainWindow()
{
    storeState();
    FocusRelease::from(*this);
    // The component is the menu bar's model, so the menu bar is detached before the content is
    // deleted.
    setMenuBar(nullptr);
    removeKeyListener(commandManager->getKeyMappings());
    // The content watches the command manager, so it is cleared before the manager is reset.
    clearContentComponent();
    commandManager.reset();
}

void MainWindow::storeState()
{
    StoredSettings::getInstance()->getProps()->setValue("lastMainWindowPos", getWindowStateAsString());
    if (auto* main = dynamic_cast<MainComponent*>(getContentComponent()))
        main->storeTableLayout();
}

void MainWindow::closeButtonPressed()
{
    // The window is not deleted here; quitting follows the application's own path.
    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}

bool MainWindow::closeAllDocuments()
{
    if (auto* main = dynamic_cast<MainComponent*>(getContentComponent()))
        return main->closeAllowed();
    return true;
}
