#pragma once

#include <juce_core/juce_core.h>

// The master upload as the step workflow drives it: the web service's two
// calls and the FTP operations on the working folder. The main component
// implements them over WebServiceClient and FtpUploader, behind progress
// windows; each shows its own outcome box and returns false on failure or
// cancel.
class UploadOperations
{
public:
    virtual ~UploadOperations() = default;

    virtual bool getFTPproperties() = 0;                            // VerifyUser with the customer's identifiers
    virtual bool startRemoteActivity() = 0;                         // CreateActivities once the files are up
    virtual bool emptyFTPfolder(int discNumber) = 0;                // clears the remote (disc) folder
    virtual bool exportFTP(juce::File folder, int discNumber) = 0;  // uploads every file of the folder
};
