#include "JucesApplication.h"

#include "AlertPrompter.h"
#include "InstanceLock.h"
#include "MainWindow.h"
#include "SplashDialogWindow.h"
#include "StoredSettings.h"
#include "WindowRaiser.h"
#include "disckit/Library.h"
#include "lookandfeel/KorvaneLookAndFeel.h"
#include "lookandfeel/ListFocusOutline.h"
#include "lookandfeel/SplashDialog.h"

namespace
{
juce::uint64 nativeWindowOf(juce::Component& c)
{
    return (juce::uint64) (juce::pointer_sized_uint) c.getWindowHandle();
}

juce::String displayName()
{
    return juce::SystemStats::getEnvironmentVariable("DISPLAY", {});
}
}

JucesApplication::JucesApplication() = default;
JucesApplication::~JucesApplication() = default;

void JucesApplication::initialise(const juce::String&)
{
    juce::LookAndFeel::setDefaultLookAndFeel(KorvaneLookAndFeel::getInstance());
    listFocusOutline = std::make_unique<ListFocusOutline>();
    alerts = std::make_unique<AlertPrompter>();
    Prompter::setStandard(alerts.get());

    instanceLock = std::make_unique<InstanceLock>(InstanceLock::defaultLockFile());
    if (instanceLock->getState() == InstanceLock::State::heldElsewhere)
    {
        handOverToRunningInstance();
        return;
    }

    // The recorders the kit lists besides real drives (test settings).
    disckit::Library::SetVirtualDriveFolders(StoredSettings::getVirtualDrives());
    if (! StoredSettings::getRealDrivesEnabled())
        disckit::Library::SetRealDrivesEnabled(false);

    SplashDialog splash;
    {
        auto window = std::make_unique<SplashDialogWindow>(getApplicationName(), juce::Colour(0xFFFFFFFF));
        window->centreWithSize(487, 338);
        window->setContentNonOwned(&splash, true);
        window->setVisible(true);
        instanceLock->publishWindow(nativeWindowOf(*window), displayName());
        window->runModalLoop();
    }
    instanceLock->publishWindow(0, {});

    mainWindow = std::make_unique<MainWindow>();
    mainWindow->setVisible(true);
    instanceLock->publishWindow(nativeWindowOf(*mainWindow), displayName());
}

void JucesApplication::handOverToRunningInstance()
{
    const auto holder = instanceLock->readHolder();
    if (! WindowRaiser::raise(holder.display.toStdString(), holder.window))
        Prompter::get().inform(Prompter::Icon::info, getApplicationName(),
                               getApplicationName() + " is already running.");
    instanceLock.reset();
    setApplicationReturnValue(0);
    juce::JUCEApplicationBase::quit();
}

void JucesApplication::shutdown()
{
    closeMainWindow();
    StoredSettings::deleteInstance();
    instanceLock.reset();
    listFocusOutline.reset();
    Prompter::setStandard(nullptr);
}

void JucesApplication::systemRequestedQuit()
{
    if (quitting)
        return;  // a second request while the first is being carried out
    if (mainWindow != nullptr && ! mainWindow->closeAllDocuments())
        return;

    // The request may come from inside the window's own command manager
    // (Ctrl+Q) or its close button: the window is deleted only once that
    // call has returned.
    quitting = true;
    juce::MessageManager::callAsync([this] {
        closeMainWindow();
        juce::JUCEApplicationBase::quit();
    });
}

void JucesApplication::closeMainWindow()
{
    mainWindow.reset();
    // Window position and table layout are stored by the window's teardown:
    // write them now rather than trusting a later step of the shutdown.
    if (auto* settings = StoredSettings::getInstance())
        settings->getProps()->saveIfNeeded();
}
