#pragma once

#include <string>
#include <vector>

#include <juce_data_structures/juce_data_structures.h>

// The process-wide settings: one properties file, created on first use and
// deleted at shutdown.
class StoredSettings
{
public:
    static StoredSettings* getInstance();
    static void deleteInstance();

    juce::PropertiesFile* getProps() const { return props.get(); }

    // (Re)opens the settings file, moving an older one over or writing the
    // defaults into a new one.
    void flush();

    ~StoredSettings();

    static juce::PropertiesFile::Options makeOptions();

    // Settings that the user never edits but that name the manufacturer's
    // servers and pages; tests point them at 127.0.0.1.
    static juce::String getWebServiceBase();
    static int getFTPPort();
    static juce::String getHelpPage();
    static juce::String getSupportPage();
    static juce::String getMakerPage();

    // Test settings of the recording layer, never written into a new file:
    // "virtualDrives" lists virtual recorder folders separated by ";", and
    // "realDrives" = 0 leaves real drives out of the device list.
    static std::vector<std::string> getVirtualDrives();
    static bool getRealDrivesEnabled();

private:
    StoredSettings();

    std::unique_ptr<juce::PropertiesFile> props;

    static StoredSettings* _singletonInstance;
    static juce::CriticalSection _singletonLock;
    static bool _creating;

    JUCE_DECLARE_NON_COPYABLE(StoredSettings)
};
