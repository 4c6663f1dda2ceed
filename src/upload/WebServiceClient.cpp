/*
 * Calls the web service's VerifyUser and CreateActivities methods over HTTP(S) and turns their XML
 * replies into FTP properties or a result text. fetch runs one GET through its own TransferSession
 * behind a progress window, keeps the body in a size-capped sink, and shows the box for a cancel,
 * failure or non-200 status itself. parseReply unwraps a <string> root that holds only text by
 * parsing that text again, and the readers walk the ProjectInfo records inside. verifyUser hands
 * its reply to target only once every required field is there.
 */
#include "WebServiceClient.h"

#include <cstring>

#include "UrlText.h"
#include "XmlReplyParser.h"
#include "app/Prompter.h"

namespace
{
const char* unexpectedReply = "Unexpected response from remote server.";

// The reply's body in memory, refused past the largest reply we read: a
// server that sends without end fails the transfer instead of filling memory.
class BoundedSink : public juce::OutputStream
{
public:
    explicit BoundedSink(size_t limitBytes) : limit(limitBytes) {}
    void flush() override {}
    bool setPosition(juce::int64) override { return false; }
    juce::int64 getPosition() override { return (juce::int64) data.getDataSize(); }
    bool write(const void* bytes, size_t count) override
    {
        // The test comes before anything is kept, so with a limit of 1000 and 900 bytes held a
        // 200-byte chunk is refused whole; the false return fails the write callback and with it
        // the transfer.
        if (data.getDataSize() + count > limit)
        {
            overflowed = true;
            return false;
        }
        return data.write(bytes, count);
    }

    juce::MemoryOutputStream data { 256 };
    bool overflowed = false;

private:
    size_t limit;
};

// An element's text; false when it has no content at all.
bool elementText(const juce::XmlElement& e, juce::String& text)
{
    // A text node is itself a child in JUCE, so only an element with no child at all, such as
    // <Error/>, counts as empty.
    if (e.getFirstChildElement() == nullptr)
        return false;
    text = e.getAllSubText();
    return true;
}

// Child elements other than text.
int countElements(const juce::XmlElement& e)
{
    int n = 0;
    // A <string> holding nothing but text gives 0, which parseReply takes as records carried
    // inside the text.
    for (auto* c : e.getChildIterator())
        if (! c->isTextElement())
            ++n;
    return n;
}

// Calls fn(element) for every element inside each "ProjectInfo" record.
template <typename Fn>
void forEachProjectField(const juce::XmlElement& root, Fn fn)
{
    // Elements under root other than ProjectInfo are skipped; fields come in document order, so in
    // the readers a later field of a name overrides an earlier one.
    for (auto* info : root.getChildIterator())
    {
        if (info->getTagName() != "ProjectInfo")
            continue;
        for (auto* e : info->getChildIterator())
            if (! e->isTextElement())
                fn(*e);
    }
}
}

WebServiceClient::WebServiceClient(TransferSettings s, juce::String baseAddress, int ftpPort)
    : settings(std::move(s)), base(std::move(baseAddress)), port(ftpPort)
{
}

juce::String WebServiceClient::methodAddress(const juce::String& baseAddress, const juce::String& method,
                                             const juce::String& customerID, const juce::String& projectID)
{
    // The method name is appended to baseAddress as it stands, so a base of ".../svc/" gives
    // ".../svc/VerifyUser?customerID=...".
    return baseAddress + method + "?customerID=" + UrlText::percentEncode(customerID)
         + "&projectID=" + UrlText::percentEncode(projectID);
}

std::unique_ptr<juce::XmlElement> WebServiceClient::parseReply(const juce::String& body)
{
    const char* utf8 = body.toRawUTF8();
    return parseReply(utf8, std::strlen(utf8));
}

std::unique_ptr<juce::XmlElement> WebServiceClient::parseReply(const void* data, size_t size)
{
    auto root = XmlReplyParser::parse(data, size);
    if (root == nullptr)
        return nullptr;
    // A root other than <string>, or a <string> that already holds elements, is returned as
    // parsed.
    if (! root->getTagName().equalsIgnoreCase("string") || countElements(*root) > 0)
        return root;

    auto inner = root->getAllSubText().trim();
    if (inner.isEmpty())
        return root;
    // An XML declaration at the head of the held text is dropped, since it could not follow the
    // added <string> tag.
    if (inner.startsWith("<?"))
        inner = inner.fromFirstOccurrenceOf("?>", false, false);

    // The held text may carry several records side by side: give them one root.
    const auto wrapped = "<string>" + inner + "</string>";
    const char* utf8 = wrapped.toRawUTF8();
    // Held text that is not well-formed gives null, which both callers report as unreadable XML.
    return XmlReplyParser::parse(utf8, std::strlen(utf8));
}

void WebServiceClient::clearTarget(FTPproperties& target, int ftpPort)
{
    target.FTPServer.clear();
    target.FTPUser.clear();
    target.FTPPassword.clear();
    target.CustomerID.clear();
    target.ProjectID.clear();
    // The port is never taken from a reply; RemoteDir stays "/" unless the reply names one.
    target.port = juce::String(ftpPort);
    target.RemoteDir = "/";
}

WebServiceClient::VerifyResult WebServiceClient::readVerifyReply(const juce::XmlElement& root,
                                                                 FTPproperties& target, bool& isMultiDisc)
{
    VerifyResult result;
    // Such a root leaves reply as clearTarget made it, with no server, so verifyUser cannot
    // succeed with it.
    if (! root.getTagName().equalsIgnoreCase("string"))
        return result;
    forEachProjectField(root, [&](const juce::XmlElement& e) {
        const auto name = e.getTagName();
        juce::String text;
        if (! elementText(e, text))
        {
            // An empty <Error/> still refuses, with an empty text; other empty fields keep their
            // cleared values.
            if (name == "Error")
                result.refused = true;
            return;
        }
        if (name == "CustomerID")
            target.CustomerID = text;
        else if (name == "ProjectID")
            target.ProjectID = text;
        else if (name == "FTPServer")
            target.FTPServer = text;
        else if (name == "FTPUser")
            target.FTPUser = text;
        else if (name == "FTPPassword")
            target.FTPPassword = text;
        else if (name == "RemoteDir")
            target.RemoteDir = text;
        else if (name == "isMultiDisc")
            isMultiDisc = text.toLowerCase() == "true";
        else if (name == "Error")
        {
            result.refused = true;
            result.errorText = text;
        }
    });
    return result;
}

WebServiceClient::ActivityResult WebServiceClient::readActivityReply(const juce::XmlElement& root)
{
    ActivityResult result;
    if (! root.getTagName().equalsIgnoreCase("string") || countElements(root) == 0)
    {
        result.unexpected = true;
        result.text = unexpectedReply;
        return result;
    }
    juce::String successText, errorText;
    forEachProjectField(root, [&](const juce::XmlElement& e) {
        juce::String text;
        const bool hasText = elementText(e, text);
        // Tags match in any case here, unlike readVerifyReply; an Error beside a Success wins, and
        // each text is the last non-empty one of its kind.
        if (e.getTagName().equalsIgnoreCase("Success"))
        {
            result.success = true;
            if (hasText)
                successText = text;
        }
        else if (e.getTagName().equalsIgnoreCase("Error"))
        {
            result.error = true;
            if (hasText)
                errorText = text;
        }
    });
    if (result.error)
        result.text = errorText;
    else if (result.success)
        result.text = successText;
    else
    {
        result.unexpected = true;
        result.text = unexpectedReply;
    }
    return result;
}

int WebServiceClient::fetch(const juce::String& url, const juce::String& status, double timeoutSeconds,
                            juce::MemoryBlock& body)
{
    cancelled = false;
    // Each call has its own session, wrapper and window, all gone when fetch returns.
    TransferSession session(settings);
    if (! session.open())
        return 0;

    auto& c = session.curl();
    c.setOption(CURLOPT_ACCEPT_ENCODING, juce::String());  // every encoding libcurl decodes
    // seconds() makes every limit at least 1, so a timeScale of 0.001 turns 600 into 1.
    c.setOption(CURLOPT_CONNECTTIMEOUT, session.seconds(60));
    c.setOption(CURLOPT_TIMEOUT, session.seconds(timeoutSeconds));
    // A speed limit of 0 turns off libcurl's stall check, leaving CURLOPT_TIMEOUT to end a slow
    // reply.
    c.setOption(CURLOPT_LOW_SPEED_LIMIT, 0L);
    c.setOption(CURLOPT_UPLOAD, 0L);
    c.setOption(CURLOPT_PROTOCOLS_STR, juce::String("http,https"));
    // The request may use HTTP or HTTPS, but any redirect may only lead to HTTPS.
    c.setOption(CURLOPT_REDIR_PROTOCOLS_STR, juce::String("https"));
    c.setOption(CURLOPT_SSL_VERIFYPEER, 1L);
    c.setOption(CURLOPT_SSL_VERIFYHOST, 2L);

    session.showProgress(status);
    c.setOption(CURLOPT_URL, url);
    c.setOption(CURLOPT_HTTPGET, 1L);

    BoundedSink sink(XmlReplyParser::maxBytes);
    const int result = session.perform(nullptr, &sink);
    long httpCode = 0;
    c.getInfo(CURLINFO_RESPONSE_CODE, httpCode);
    const auto error = session.errorText();
    session.closeProgress();

    // Checked in order: cancel, then overflow, reported as unreadable XML rather than libcurl's
    // write error, then other failures, then any status but 200.
    if (result == 0)
    {
        cancelled = true;
        Prompter::get().inform(Prompter::Icon::warning, "Canceled!", "User abort.");
        return 0;
    }
    if (result < 0 && sink.overflowed)
    {
        Prompter::get().error("Error reading xml data from server.");
        return 0;
    }
    if (result < 0)
    {
        Prompter::get().error(error);
        return 0;
    }
    if (httpCode != 200)
    {
        Prompter::get().error(unexpectedReply);
        return 0;
    }
    body = sink.data.getMemoryBlock();
    return 1;
}

bool WebServiceClient::verifyUser(const juce::String& customerID, const juce::String& quotationID,
                                  FTPproperties& target, bool& isMultiDisc)
{
    // Every failing path returns before target = reply, so a failed verify leaves target cleared.
    clearTarget(target, port);
    isMultiDisc = false;

    juce::MemoryBlock body;
    if (fetch(methodAddress(base, "VerifyUser", customerID, quotationID), "Connecting to server...", 60, body) != 1)
        return false;

    auto root = parseReply(body.getData(), body.getSize());
    if (root == nullptr)
    {
        Prompter::get().error("Error reading xml data from server.");
        return false;
    }

    // The reply goes into a copy, so target changes only once every check below has passed.
    FTPproperties reply = target;
    bool multi = false;
    const auto verdict = readVerifyReply(*root, reply, multi);
    if (verdict.refused)
    {
        Prompter::get().error(verdict.errorText);
        return false;
    }
    if (reply.FTPServer.isEmpty())
    {
        Prompter::get().error("Error reading host data from server.");
        return false;
    }
    if (reply.FTPUser.isEmpty())
    {
        Prompter::get().error("Error reading username data from server.");
        return false;
    }
    if (reply.FTPPassword.isEmpty())
    {
        Prompter::get().error("Error reading password data from server.");
        return false;
    }
    target = reply;
    isMultiDisc = multi;
    return true;
}

bool WebServiceClient::createActivities(const FTPproperties& target)
{
    const auto customer = target.CustomerID, project = target.ProjectID;
    juce::MemoryBlock body;
    // The server tests the files before it answers, so this call allows 600 s against VerifyUser's
    // 60.
    if (fetch(methodAddress(base, "CreateActivities", customer, project),
              "Waiting for remote server to test the files...", 600, body) != 1)
        return false;

    auto root = parseReply(body.getData(), body.getSize());
    if (root == nullptr)
    {
        Prompter::get().error("Error reading xml data from server.");
        return false;
    }
    const auto verdict = readActivityReply(*root);
    // Both kinds show their text in the error box; a success shows the server's text, empty if its
    // Success element had none.
    if (verdict.error || verdict.unexpected)
    {
        Prompter::get().error(verdict.text);
        return false;
    }
    Prompter::get().inform(Prompter::Icon::info, "Success!", verdict.text);
    return true;
}
