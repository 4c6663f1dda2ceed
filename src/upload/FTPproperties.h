#pragma once

#include <juce_core/juce_core.h>

// The upload target that the web service names for a project: the FTP account,
// the project's remote folder and the project's own identifiers.
struct FTPproperties
{
    juce::String FTPServer;
    juce::String port;
    juce::String FTPUser;
    juce::String FTPPassword;
    juce::String RemoteDir;
    juce::String CustomerID;
    juce::String ProjectID;
};
