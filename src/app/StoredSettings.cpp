/*
 * Holds the process's one settings object, created on first getInstance under a lock, and its
 * juce::PropertiesFile, which flush reopens and fills on a first run. The static getters each
 * fetch the instance and fall back to a built-in value when none can be had, so callers need no
 * settings object to read the server and page addresses.
 */
#include "StoredSettings.h"

#include "UserFolders.h"

StoredSettings* StoredSettings::_singletonInstance = nullptr;
juce::CriticalSection StoredSettings::_singletonLock;
bool StoredSettings::_creating = false;

StoredSettings* StoredSettings::getInstance()
{
    if (_singletonInstance == nullptr)
    {
        const juce::ScopedLock sl(_singletonLock);
        if (_singletonInstance == nullptr)
        {
            // _creating catches a getInstance made on the same thread while the constructor runs,
            // which would otherwise build a second instance; such a call gets nullptr.
            if (_creating)
                return nullptr;
            _creating = true;
            _singletonInstance = new StoredSettings();
            _creating = false;
        }
    }
    return _singletonInstance;
}

void StoredSettings::deleteInstance()
{
    const juce::ScopedLock sl(_singletonLock);
    auto* old = _singletonInstance;
    // The pointer is cleared before delete, so the destructor's own check finds nothing to clear
    // and a later getInstance builds a new object.
    _singletonInstance = nullptr;
    delete old;
}

StoredSettings::StoredSettings()
{
    flush();
}

StoredSettings::~StoredSettings()
{
    // flush writes pending changes and reopens the file; the reset after it drops that reopened
    // file.
    flush();
    props.reset();
    if (_singletonInstance == this)
        _singletonInstance = nullptr;
}

juce::PropertiesFile::Options StoredSettings::makeOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = UserFolders::applicationFolderName();
    options.folderName = UserFolders::applicationFolderName();
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    // Changes are saved three seconds after the last one, or when the file object is reset.
    options.millisecondsBeforeSaving = 3000;
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    return options;
}

void StoredSettings::flush()
{
    props.reset();  // writes any pending change

    const auto options = makeOptions();
    const juce::File file = UserFolders::settingsFile();
    file.getParentDirectory().createDirectory();
    props = std::make_unique<juce::PropertiesFile>(file, options);

    // Only a first run migrates: an older file's properties are copied and saved at once; with
    // none, the defaults below are set and saved by the timer.
    if (! file.existsAsFile())
    {
        const juce::File older = UserFolders::olderSettingsFile();
        if (older.existsAsFile())
        {
            juce::PropertiesFile oldProps(older, options);
            props->addAllPropertiesFrom(oldProps);
            props->saveIfNeeded();
        }
        else
        {
            props->setValue("preroll", "10");
            props->setValue("indexoffset", "10");
            props->setValue("defaultpause", "150");
            props->setValue("defaulttablelayout", "");
            props->setValue("lastMainWindowPos", "");
            props->setValue("timedisplay", "1");
            props->setValue("audioDeviceState", "");
        }
    }
}

juce::String StoredSettings::getWebServiceBase()
{
    auto* s = getInstance();
    const juce::String fallback = "https://services.plindor.example/zqmutilities/ZQMService.asmx/";
    return s != nullptr ? s->getProps()->getValue("webServiceBase", fallback) : fallback;
}

int StoredSettings::getFTPPort()
{
    auto* s = getInstance();
    return s != nullptr ? s->getProps()->getIntValue("ftpPort", 21) : 21;
}

juce::String StoredSettings::getHelpPage()
{
    auto* s = getInstance();
    const juce::String fallback = "http://www.plindor.example/pdf/plindor.pdf";
    return s != nullptr ? s->getProps()->getValue("helpPage", fallback) : fallback;
}

juce::String StoredSettings::getSupportPage()
{
    auto* s = getInstance();
    const juce::String fallback = "http://www.plindor.example/faq/ddp-support.asp";
    return s != nullptr ? s->getProps()->getValue("supportPage", fallback) : fallback;
}

juce::String StoredSettings::getMakerPage()
{
    auto* s = getInstance();
    const juce::String fallback = "https://www.korvane.example/";
    return s != nullptr ? s->getProps()->getValue("makerPage", fallback) : fallback;
}

std::vector<std::string> StoredSettings::getVirtualDrives()
{
    std::vector<std::string> folders;
    auto* s = getInstance();
    if (s == nullptr)
        return folders;
    // Tokens split on ";" are trimmed and empty ones dropped: "a; ;b " gives {"a", "b"}.
    for (const auto& part : juce::StringArray::fromTokens(s->getProps()->getValue("virtualDrives"), ";", ""))
        if (part.trim().isNotEmpty())
            folders.push_back(part.trim().toStdString());
    return folders;
}

bool StoredSettings::getRealDrivesEnabled()
{
    auto* s = getInstance();
    // With no instance, or any value other than "0" after trimming, real drives stay enabled; the
    // default is "1".
    return s == nullptr || s->getProps()->getValue("realDrives", "1").trim() != "0";
}
