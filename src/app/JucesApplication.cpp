#include "JucesApplication.h"

#include "AlertPrompter.h"
#include "InstanceLock.h"
#include "MainWindow.h"
#include "QuitRequest.h"
#include "SplashDialogWindow.h"
#include "StoredSettings.h"
#include "WindowRaiser.h"
#include "disckit/Library.h"
#include "juceseam/XEventQueueWaker.h"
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
    // Every event Xlib queues reaches the windows, whatever read it.
    XEventQueueWaker::install();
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
    if (QuitRequest::hasBegun())
        return;  // quit while the splash showed: no main window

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
    XEventQueueWaker::uninstall();
}

void JucesApplication::systemRequestedQuit()
{
    // A second request while the first is being asked about or carried out
    // changes nothing.
    if (deciding || QuitRequest::hasBegun())
        return;
    const juce::ScopedValueSetter<bool> asking(deciding, true);

    // The project's question comes first, over whatever dialog is open: "OK"
    // leaves everything as it was.
    if (mainWindow != nullptr && ! mainWindow->closeAllDocuments())
        return;
    if (! QuitRequest::dismissModalLoops())
        return;

    // The request may come from inside a modal loop, or from the window's
    // own command manager or close button: a frame under it may still use
    // the window. The framework's quit ends every loop still running, and
    // shutdown() deletes the window once the outermost one has returned.
    juce::JUCEApplicationBase::quit();
}

void JucesApplication::closeMainWindow()
{
    if (mainWindow == nullptr)
        return;
    // The window's place and the table's layout are saved before anything is
    // torn down, so nothing the teardown meets can lose them.
    mainWindow->storeState();
    if (auto* settings = StoredSettings::getInstance())
        settings->getProps()->saveIfNeeded();
    // Its destructor takes the focus out of it before anything goes.
    mainWindow.reset();
}
