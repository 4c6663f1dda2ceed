#include "JucesApplication.h"

#include "MainWindow.h"
#include "SplashDialogWindow.h"
#include "StoredSettings.h"
#include "disckit/Library.h"
#include "lookandfeel/KorvaneLookAndFeel.h"
#include "lookandfeel/SplashDialog.h"

JucesApplication::JucesApplication() = default;
JucesApplication::~JucesApplication() = default;

void JucesApplication::initialise(const juce::String&)
{
    juce::LookAndFeel::setDefaultLookAndFeel(KorvaneLookAndFeel::getInstance());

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
        window->runModalLoop();
    }

    mainWindow = std::make_unique<MainWindow>();
    mainWindow->setVisible(true);
}

void JucesApplication::shutdown()
{
    closeMainWindow();
    StoredSettings::deleteInstance();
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
