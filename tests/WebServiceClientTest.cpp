/*
 * Tests WebServiceClient against a local test server that replays a reply described in a JSON
 * file, and tests the client's static helpers without any network. Each ServiceFixture starts
 * web_service.py on a fresh reply file and builds clients whose progress monitor follows a
 * ScriptedMonitor script. The tests check the client's return value, the boxes read back from a
 * RecordingPrompter, the fields left in FTPproperties, the server's request log, and the monitor's
 * titles and statuses.
 */
#include <gtest/gtest.h>

#include "support/RecordingPrompter.h"
#include "support/ScriptedMonitor.h"
#include "support/TestEnvironment.h"
#include "support/TestServer.h"
#include "upload/WebServiceClient.h"

namespace
{
// Each fixture owns one server process and one reply file. Tests change the reply with setReply or
// setInner before each call, so a single fixture can serve several calls in turn.
struct ServiceFixture
{
    // replyFile is declared before server, so it is initialised first. The server's "--reply"
    // argument reads its path, and swapping the two declarations would hand the server a path that
    // has not been set yet.
    ServiceFixture()
        : replyFile(TestEnvironment::freshFolder("ws-" + juce::String(++counter)).getChildFile("reply.json")),
          server("web_service.py", { "--reply", replyFile.getFullPathName(), "--lifetime", "60" })
    {
        // The reply file starts as an empty JSON object, so it exists before any request can reach
        // the server.
        setReply(juce::var(new juce::DynamicObject()));
    }

    void setReply(const juce::var& reply) { replyFile.replaceWithText(juce::JSON::toString(reply)); }
    // Writes {"inner", "encoding", "chunked"} for the server. An empty encoding leaves the key
    // out, so setInner(goodRecord, "gzip") gives inner, encoding "gzip" and chunked false.
    void setInner(const juce::String& inner, const juce::String& encoding = {}, bool chunked = false)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty("inner", inner);
        if (encoding.isNotEmpty())
            o->setProperty("encoding", encoding);
        o->setProperty("chunked", chunked);
        setReply(juce::var(o));
    }

    juce::String base() const
    {
        // The base ends with "/" because methodAddress appends the method name directly, as
        // AddressesAreEncoded shows.
        return "http://127.0.0.1:" + juce::String(server.getPort()) + "/zqmutilities/ZQMService.asmx/";
    }
    // Every call builds a new client over the current script. The 2121 passed here is the port
    // that verifyUser writes into target.port.
    WebServiceClient client() { return WebServiceClient(ScriptedMonitor::settings(script), base(), 2121); }

    // The counter is shared by every fixture in the process and is pre-incremented, so the first
    // folder is "ws-1" and no two fixtures share a reply file.
    static inline int counter = 0;
    juce::File replyFile;
    TestServer server;
    ScriptedMonitor::Script script;
    RecordingPrompter prompter;
};

// The password uses XML escapes that the client must turn back into a&b<c>d"e. The backslash in
// RemoteDir stays as written, and isMultiDisc in upper case still counts as true.
const juce::String goodRecord = "<ProjectInfo><CustomerID>C-7</CustomerID><ProjectID>P-9</ProjectID>"
                                "<FTPServer>ftp.example</FTPServer><FTPUser>u1</FTPUser>"
                                "<FTPPassword>a&amp;b&lt;c&gt;d\"e</FTPPassword><RemoteDir>proj\\x</RemoteDir>"
                                "<isMultiDisc>TRUE</isMultiDisc></ProjectInfo>";
}

TEST(WebServiceClient, AddressesAreEncoded)
{
    // Space, "&" and "=" are percent-encoded in customerID, so "a b&c=d" becomes a%20b%26c%3Dd.
    EXPECT_EQ(WebServiceClient::methodAddress("https://h/zqmutilities/ZQMService.asmx/", "VerifyUser",
                                              "a b&c=d", "x\\y/#?%\xc3\xa9"),
              "https://h/zqmutilities/ZQMService.asmx/VerifyUser?customerID=a%20b%26c%3Dd"
              "&projectID=x%5Cy%2F%23%3F%25%C3%83%C2%A9");
    // "-", "_", "." and "~" pass through unencoded.
    EXPECT_EQ(WebServiceClient::methodAddress("http://h/", "CreateActivities", "C-7", "P_9.~"),
              "http://h/CreateActivities?customerID=C-7&projectID=P_9.~");
}

TEST(WebServiceClient, VerifyUserReplyTable)
{
    // A case with ok true expects no box. A case with ok false expects exactly one "Error!" box
    // carrying the message.
    struct Case
    {
        const char* name;
        juce::String inner;
        bool ok;
        const char* message;  // the box, when not ok
    } cases[] = {
        { "good", goodRecord, true, "" },
        { "error", "<ProjectInfo><Error>Unknown quotation</Error></ProjectInfo>", false, "Unknown quotation" },
        { "error-in-second", goodRecord + "<ProjectInfo><Error>Closed</Error></ProjectInfo>", false, "Closed" },
        { "no-host", "<ProjectInfo><FTPUser>u</FTPUser><FTPPassword>p</FTPPassword></ProjectInfo>", false,
          "Error reading host data from server." },
        { "no-user", "<ProjectInfo><FTPServer>h</FTPServer><FTPPassword>p</FTPPassword></ProjectInfo>", false,
          "Error reading username data from server." },
        { "no-password", "<ProjectInfo><FTPServer>h</FTPServer><FTPUser>u</FTPUser></ProjectInfo>", false,
          "Error reading password data from server." },
        { "record-case", "<projectinfo><FTPServer>h</FTPServer></projectinfo>", false,
          "Error reading host data from server." },
        { "not-xml", "<ProjectInfo><FTPServer>h</ProjectInfo>", false, "Error reading xml data from server." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ServiceFixture f;
        ASSERT_TRUE(f.server.isReady());
        f.setInner(c.inner);
        // The target is preset with "old" values so that a failed call visibly clears it: server
        // and password become empty, port becomes "2121", RemoteDir becomes "/" and multi becomes
        // false.
        FTPproperties target { "old", "1", "old", "old", "old", "old", "old" };
        bool multi = true;
        // Both identifiers contain characters that must be encoded, which the request-log check in
        // the next test relies on.
        EXPECT_EQ(f.client().verifyUser("C 1", "Q&2", target, multi), c.ok);
        if (c.ok)
        {
            EXPECT_TRUE(f.prompter.shown.empty());
            continue;
        }
        ASSERT_EQ(f.prompter.shown.size(), 1u);
        EXPECT_EQ(f.prompter.shown[0].title, "Error!");
        EXPECT_EQ(f.prompter.shown[0].message, c.message);
        // A failed call leaves the target cleared.
        EXPECT_EQ(target.FTPServer, "");
        EXPECT_EQ(target.FTPPassword, "");
        EXPECT_EQ(target.port, "2121");
        EXPECT_EQ(target.RemoteDir, "/");
        EXPECT_FALSE(multi);
    }
}

TEST(WebServiceClient, VerifyUserFillsTargetOverEveryEncoding)
{
    // The same record arrives plain, gzip-compressed, deflate-compressed and chunked, and each
    // form must fill the target identically.
    for (auto mode : { "plain", "gzip", "deflate", "chunked" })
    {
        SCOPED_TRACE(mode);
        ServiceFixture f;
        ASSERT_TRUE(f.server.isReady());
        const juce::String m(mode);
        f.setInner(goodRecord, m == "gzip" || m == "deflate" ? m : juce::String(), m == "chunked");
        FTPproperties target;
        bool multi = false;
        ASSERT_TRUE(f.client().verifyUser("C 1", "Q&2", target, multi)) << f.prompter.messages().joinIntoString("|");
        EXPECT_EQ(target.FTPServer, "ftp.example");
        EXPECT_EQ(target.FTPUser, "u1");
        EXPECT_EQ(target.FTPPassword, "a&b<c>d\"e");
        EXPECT_EQ(target.RemoteDir, "proj\\x");
        EXPECT_EQ(target.CustomerID, "C-7");
        EXPECT_EQ(target.ProjectID, "P-9");
        EXPECT_EQ(target.port, "2121");
        EXPECT_TRUE(multi);
        const auto log = f.server.logLines();
        // A single log line means verifyUser makes exactly one request and no retry.
        ASSERT_EQ(log.size(), 1);
        EXPECT_EQ(log[0], "GET /zqmutilities/ZQMService.asmx/VerifyUser?customerID=C%201&projectID=Q%262 HTTP/1.1");
        EXPECT_EQ(f.script.titles.joinIntoString("|"), "Transfer Progress");
        EXPECT_EQ(f.script.statuses.joinIntoString("|"), "Connecting to server...");
    }
}

// Replies wrap an escaped inner document in a string element; parseReply returns that element as
// the root, which the read functions then inspect.
TEST(WebServiceClient, ReplyRulesWithoutNetwork)
{
    // Empty RemoteDir keeps "/", isMultiDisc other than "true" is false, later records win.
    auto root = WebServiceClient::parseReply(
        "<string xmlns=\"x\">&lt;ProjectInfo&gt;&lt;RemoteDir&gt;&lt;/RemoteDir&gt;&lt;isMultiDisc&gt;yes&lt;/isMultiDisc&gt;"
        "&lt;FTPServer&gt;a&lt;/FTPServer&gt;&lt;/ProjectInfo&gt;&lt;ProjectInfo&gt;&lt;FTPServer&gt;b&lt;/FTPServer&gt;"
        "&lt;/ProjectInfo&gt;</string>");
    ASSERT_NE(root, nullptr);
    FTPproperties t;
    WebServiceClient::clearTarget(t, 21);
    bool multi = false;
    // refused is false because the record has no Error element.
    EXPECT_FALSE(WebServiceClient::readVerifyReply(*root, t, multi).refused);
    EXPECT_EQ(t.RemoteDir, "/");
    EXPECT_EQ(t.FTPServer, "b");
    EXPECT_FALSE(multi);

    // A root named "STRING" is read; the activity reply's names ignore case.
    root = WebServiceClient::parseReply("<STRING>&lt;ProjectInfo&gt;&lt;success&gt;Fine&lt;/success&gt;"
                                        "&lt;/ProjectInfo&gt;</STRING>");
    ASSERT_NE(root, nullptr);
    auto a = WebServiceClient::readActivityReply(*root);
    EXPECT_TRUE(a.success && ! a.error && ! a.unexpected);
    EXPECT_EQ(a.text, "Fine");

    root = WebServiceClient::parseReply("<string>&lt;ProjectInfo&gt;&lt;Success&gt;Fine&lt;/Success&gt;"
                                        "&lt;ERROR&gt;Broken&lt;/ERROR&gt;&lt;/ProjectInfo&gt;</string>");
    a = WebServiceClient::readActivityReply(*root);
    EXPECT_TRUE(a.error);
    EXPECT_EQ(a.text, "Broken");

    // An empty string element, a root with another name, and a record with neither Success nor
    // Error are all read as unexpected and get the same fixed text.
    for (auto body : { "<string></string>", "<other>&lt;ProjectInfo/&gt;</other>",
                       "<string>&lt;ProjectInfo&gt;&lt;Note&gt;x&lt;/Note&gt;&lt;/ProjectInfo&gt;</string>" })
    {
        root = WebServiceClient::parseReply(body);
        ASSERT_NE(root, nullptr) << body;
        a = WebServiceClient::readActivityReply(*root);
        EXPECT_TRUE(a.unexpected) << body;
        EXPECT_EQ(a.text, "Unexpected response from remote server.");
    }
    // Text that is not XML yields nullptr rather than an empty root.
    EXPECT_EQ(WebServiceClient::parseReply("not xml at all"), nullptr);
}

TEST(WebServiceClient, HostileRepliesAreRefusedAsNotXml)
{
    // Each of these once hung, overflowed the stack or read past the end of
    // the reply in the framework's XML parser.
    std::string deep;
    for (int i = 0; i < 25000; ++i)
        deep += "<a>";
    const std::string cases[] = {
        "<a><?x?>I</a>",
        "<string>&lt;ProjectInfo&gt;&lt;?x?&gt;I&lt;/ProjectInfo&gt;</string>",
        "<a>&#x",
        "<string>&lt;a&gt;&amp;#x</string>",
        "<a>\xC3</a>",
        "<string>\xE0\x80</string>",
        deep,
        "<string>" + std::string(40, ' ') + [] { std::string s; for (int i = 0; i < 40; ++i) s += "&lt;a&gt;"; return s; }()
            + "</string>",
        "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>",
        "<a>&undefined;</a>",
        "<a></b>",
        std::string("<a>x\0y</a>", 11),
    };
    // The pointer-and-length overload is used so that the embedded NUL in the last case is inside
    // the 11 bytes given.
    for (const auto& body : cases)
        EXPECT_EQ(WebServiceClient::parseReply(body.data(), body.size()), nullptr) << body.substr(0, 80);

    // What a service sends still reads: declaration, namespace, a comment.
    const std::string good = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<string xmlns=\"http://tempuri.org/\">"
                             "<!-- reply -->&lt;?xml version=\"1.0\"?&gt;&lt;ProjectInfo&gt;&lt;Success&gt;D\xC3\xA9j\xC3\xA0 &amp;amp; vu"
                             "&lt;/Success&gt;&lt;/ProjectInfo&gt;</string>";
    auto root = WebServiceClient::parseReply(good.data(), good.size());
    ASSERT_NE(root, nullptr);
    const auto a = WebServiceClient::readActivityReply(*root);
    EXPECT_TRUE(a.success);
    EXPECT_EQ(a.text, juce::String(juce::CharPointer_UTF8("D\xC3\xA9j\xC3\xA0 & vu")));
}

TEST(WebServiceClient, AReplyLargerThanAnyServiceSendsIsRefused)
{
    ServiceFixture f;
    ASSERT_TRUE(f.server.isReady());
    // The first record is good, so the only reason for refusal is the added 2 MiB note. The client
    // reports it with the same text as unreadable XML and leaves the target cleared.
    f.setInner(goodRecord + "<ProjectInfo><Note>" + juce::String::repeatedString("x", 2 * 1024 * 1024)
               + "</Note></ProjectInfo>");
    FTPproperties target;
    bool multi = false;
    EXPECT_FALSE(f.client().verifyUser("C", "Q", target, multi));
    EXPECT_EQ(f.prompter.messages(), juce::StringArray({ "Error reading xml data from server." }));
    EXPECT_EQ(target.FTPServer, "");
}

TEST(WebServiceClient, TransportFailures)
{
    struct Case
    {
        const char* name;
        const char* json;
        const char* title;
        // An empty message accepts any non-empty text, since the error text for a cut-short reply
        // comes from libcurl.
        const char* message;  // empty: any text of libcurl's
    } cases[] = {
        { "http-500", R"({"status":500,"raw":"<html><body>Server Error</body></html>","content_type":"text/html"})",
          "Error!", "Unexpected response from remote server." },
        { "cut-short", R"({"inner":"<ProjectInfo><FTPServer>h</FTPServer></ProjectInfo>","cut":true})", "Error!", "" },
        { "slow-cancel", R"({"inner":"<ProjectInfo/>","delay":8})", "Canceled!", "User abort." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ServiceFixture f;
        ASSERT_TRUE(f.server.isReady());
        f.setReply(juce::JSON::parse(c.json));
        if (juce::String(c.name) == "slow-cancel")
        {
            // The script presses cancel 300 ms into the first monitor run, while the server is
            // still holding back its reply.
            f.script.cancelInRun = 1;
            f.script.cancelAfterMs = 300;
        }
        FTPproperties target;
        bool multi = false;
        auto client = f.client();
        EXPECT_FALSE(client.verifyUser("C", "Q", target, multi));
        // The time is taken right after verifyUser returns, to measure how long the client took
        // after cancel was pressed.
        const auto returned = juce::Time::getMillisecondCounter();
        ASSERT_EQ(f.prompter.shown.size(), 1u);
        EXPECT_EQ(f.prompter.shown[0].title, c.title);
        if (*c.message != 0)
            EXPECT_EQ(f.prompter.shown[0].message, c.message);
        else
            EXPECT_TRUE(f.prompter.shown[0].message.isNotEmpty());
        // cancelPressedAt stays zero unless the script pressed cancel. When it did, the client
        // must report the cancellation, hide the monitor once and return within 3000 ms.
        if (f.script.cancelPressedAt != 0)
        {
            EXPECT_TRUE(client.wasCancelled());
            EXPECT_EQ(f.script.hides, 1);
            EXPECT_LT(returned - f.script.cancelPressedAt, 3000u);  // did not wait for the slow reply
        }
        EXPECT_EQ(target.FTPServer, "");
        EXPECT_EQ(target.RemoteDir, "/");
    }

    // Nothing listening.
    RecordingPrompter prompter;
    ScriptedMonitor::Script script;
    WebServiceClient client(ScriptedMonitor::settings(script),
                            "http://127.0.0.1:" + juce::String(TestServer::unusedPort()) + "/", 21);
    FTPproperties target;
    bool multi = false;
    EXPECT_FALSE(client.verifyUser("C", "Q", target, multi));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].message.containsIgnoreCase("connect")) << prompter.shown[0].message;
}

TEST(WebServiceClient, CreateActivitiesUsesTheServiceIdentifiers)
{
    ServiceFixture f;
    ASSERT_TRUE(f.server.isReady());
    // CreateActivities takes the customer and project IDs from the target, so "P 9" appears in the
    // log as P%209.
    FTPproperties target { "h", "21", "u", "p", "/", "C-7", "P 9" };

    // The Success reply comes gzip-compressed and must yield one info box titled "Success!".
    f.setInner("<ProjectInfo><Success>Files received and tested.</Success></ProjectInfo>", "gzip");
    EXPECT_TRUE(f.client().createActivities(target));
    ASSERT_EQ(f.prompter.shown.size(), 1u);
    EXPECT_EQ(f.prompter.shown[0].title, "Success!");
    EXPECT_EQ(f.prompter.shown[0].icon, Prompter::Icon::info);
    EXPECT_EQ(f.prompter.shown[0].message, "Files received and tested.");
    EXPECT_EQ(f.script.statuses.joinIntoString("|"), "Waiting for remote server to test the files...");
    EXPECT_EQ(f.server.logLines()[0],
              "GET /zqmutilities/ZQMService.asmx/CreateActivities?customerID=C-7&projectID=P%209 HTTP/1.1");

    // The prompter is cleared so that the second call's box is the only one. The same server
    // answers with the new reply written just before the call.
    f.prompter.clear();
    f.setInner("<ProjectInfo><Error>Checksum mismatch</Error></ProjectInfo>");
    EXPECT_FALSE(f.client().createActivities(target));
    ASSERT_EQ(f.prompter.shown.size(), 1u);
    EXPECT_EQ(f.prompter.shown[0].title, "Error!");
    EXPECT_EQ(f.prompter.shown[0].message, "Checksum mismatch");
}
