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
    mainWindow.reset();
    StoredSettings::deleteInstance();
}

void JucesApplication::systemRequestedQuit()
{
    if (mainWindow != nullptr)
    {
        if (! mainWindow->closeAllDocuments())
            return;
        mainWindow.reset();
    }
    juce::JUCEApplicationBase::quit();
}
