#pragma once

#include <juce_core/juce_core.h>

#include "FTPproperties.h"
#include "TransferSession.h"

// The manufacturer's web service: VerifyUser names the upload target of a
// project, CreateActivities reports a delivered master. Both are HTTP GETs
// that answer with an ASMX "string" document whose text is itself XML.
class WebServiceClient
{
public:
    WebServiceClient(TransferSettings settings, juce::String baseAddress, int ftpPort = 21);

    // Clears `target` and the multi-disc flag, asks the service and fills them
    // from the reply. True when server, user and password arrived and the
    // service did not refuse; otherwise a box has told the user why.
    bool verifyUser(const juce::String& customerID, const juce::String& quotationID, FTPproperties& target,
                    bool& isMultiDisc);

    // Tells the service that the master of target's project is complete and
    // shows its answer. True when it answered with success.
    bool createActivities(const FTPproperties& target);

    bool wasCancelled() const { return cancelled; }

    // base + method + "?customerID=" + id + "&projectID=" + id, both encoded.
    static juce::String methodAddress(const juce::String& base, const juce::String& method,
                                      const juce::String& customerID, const juce::String& projectID);

    // Reads a reply body: the outer document, then the XML held as text by
    // its "string" root. Returns an element whose children are the records
    // (the root itself when it is not named "string"), or null when the body
    // is not XML.
    // The body is parsed with expat under the limits of XmlReplyParser
    // (size, nesting, UTF-8, no DTD or processing instructions).
    static std::unique_ptr<juce::XmlElement> parseReply(const void* body, size_t size);
    static std::unique_ptr<juce::XmlElement> parseReply(const juce::String& body);

    // The reply rules on a parsed reply, without a network; they show no box.
    struct VerifyResult
    {
        bool refused = false;
        juce::String errorText;
    };
    static VerifyResult readVerifyReply(const juce::XmlElement& root, FTPproperties& target, bool& isMultiDisc);

    struct ActivityResult
    {
        bool success = false, error = false, unexpected = false;
        juce::String text;
    };
    static ActivityResult readActivityReply(const juce::XmlElement& root);

    static void clearTarget(FTPproperties& target, int ftpPort);

private:
    // One GET behind the progress window. 1 with the body, or 0 after the box
    // that told the user why not.
    int fetch(const juce::String& url, const juce::String& status, double timeoutSeconds, juce::MemoryBlock& body);

    TransferSettings settings;
    juce::String base;
    int port;
    bool cancelled = false;
};
