#include <gtest/gtest.h>

#include "app/RunKey.h"
#include "support/DeliveryFixture.h"
#include "support/RecordingPrompter.h"
#include "support/ScriptedMonitor.h"
#include "support/TestEnvironment.h"
#include "support/TestServer.h"
#include "upload/FtpUploader.h"

namespace
{
const juce::String ftpUser = "zq user";
const juce::String ftpPassword = "p@ss:w/rd#%&";

struct FtpFixture
{
    explicit FtpFixture(const juce::String& name, juce::StringArray faults = {})
        : root(TestEnvironment::freshFolder(name + "-server")),
          server("ftp_server.py", [&] {
              juce::StringArray a { "--root", root.getFullPathName(), "--user", ftpUser, "--password", ftpPassword,
                                    "--lifetime", "60" };
              a.addArray(faults);
              return a;
          }())
    {
        target.FTPServer = "127.0.0.1";
        target.port = juce::String(server.getPort());
        target.FTPUser = ftpUser;
        target.FTPPassword = ftpPassword;
        target.RemoteDir = "proj";
    }

    FtpUploader uploader(double timeScale = 0.1)
    {
        return FtpUploader(ScriptedMonitor::settings(script, timeScale), target, cipher.get());
    }

    std::unique_ptr<juce::BlowFish> cipher = RunKey::makeCipher("0123abcd");
    juce::File root;
    TestServer server;
    FTPproperties target;
    ScriptedMonitor::Script script;
    RecordingPrompter prompter;
};
}

TEST(FtpUploader, RemoteFolderForms)
{
    struct Case
    {
        const char* remoteDir;
        int disc;
        const char* expected;
    } cases[] = {
        { "", 0, "/" },          { "proj", 0, "/proj/" },    { "proj\\a", 0, "/proj/a/" },
        { "/proj/", 3, "/proj/disc3/" }, { "//x//y", 0, "/x/y/" }, { "", 2, "/disc2/" },
        { "proj/../etc", 0, "" }, { "..", 0, "" },           { "a\x01" "b", 0, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FtpUploader::remoteFolder(c.remoteDir, c.disc), juce::String(c.expected)) << c.remoteDir;
}

// Each row: the server's faults, the working folder, and what the user sees.
TEST(FtpUploader, UploadFaultTable)
{
    struct Case
    {
        const char* name;
        juce::StringArray faults;
        int imageBytes;
        double timeScale;
        bool expected;
        int errorBoxes;
        const char* statusSeen;  // a status text the window must have shown, or ""
        const char* serverLogLine;  // a line the server must have logged, or ""
    } cases[] = {
        { "clean", {}, 300000, 0.1, true, 0, "Uploading file IMAGE.DAT", "" },
        // Resumed at byte 61 of a control file: not on an 8-byte block.
        { "drop-control", { "--drop", "DDPMS:61" }, 20000, 0.1, true, 1,
          "Resuming upload of file DDPMS, attempt 2 of 3", "CMD APPE DDPMS" },
        { "drop-image", { "--drop", "IMAGE.DAT:100000" }, 300000, 0.1, true, 1,
          "Resuming upload of file IMAGE.DAT, attempt 2 of 3", "CMD APPE IMAGE.DAT" },
        // The server threw the partial file away: start over, not append.
        { "drop-delete", { "--drop-delete", "IMAGE.DAT:1000" }, 300000, 0.1, true, 1,
          "Resuming upload of file IMAGE.DAT, attempt 2 of 3", "" },
        // All bytes arrived but the final reply is an error: the size decides.
        { "complete-fail", { "--complete-fail", "CDTEXT.BIN" }, 20000, 0.1, true, 0, "", "" },
        { "refuse-stor", { "--refuse", "STOR" }, 20000, 0.1, false, 3, "", "" },
        { "refuse-appe", { "--drop", "IMAGE.DAT:1000", "--refuse", "APPE" }, 300000, 0.1, false, 3, "", "" },
        { "refuse-mkd", { "--refuse", "MKD" }, 20000, 0.1, false, 3, "", "" },
        // A reply held past the reply limit (1 s here), then a good attempt.
        { "slow-reply", { "--delay", "PASV:3" }, 20000, 0.1, true, 1, "", "" },
        // A data connection that stops moving: the low-speed limit (3 s here).
        { "stall", { "--stall", "IMAGE.DAT:200000:12" }, 24 * 1024 * 1024, 0.05, true, 1,
          "Resuming upload of file IMAGE.DAT, attempt 2 of 3", "STALL" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FtpFixture f(juce::String("ftp-") + c.name, c.faults);
        ASSERT_TRUE(f.server.isReady());
        const auto working = DeliveryFixture::makeWorkingFolder(juce::String("work-") + c.name, *f.cipher,
                                                                c.imageBytes);
        auto uploader = f.uploader(c.timeScale);
        f.prompter.acknowledge(c.errorBoxes);
        EXPECT_EQ(uploader.upload(working, 0), c.expected);
        EXPECT_EQ(f.prompter.shown.size(), (size_t) c.errorBoxes) << f.prompter.messages().joinIntoString(" | ");
        for (const auto& r : f.prompter.shown)
            EXPECT_EQ(r.title, "Error!");
        EXPECT_EQ(f.script.titles[0], "Transfer Progress");
        EXPECT_EQ(f.script.statuses[0], "Connecting to server...");
        if (*c.statusSeen != 0)
            EXPECT_TRUE(f.script.statuses.contains(c.statusSeen)) << f.script.statuses.joinIntoString(" | ");
        if (*c.serverLogLine != 0)
        {
            bool found = false;
            for (const auto& l : f.server.logLines())
                found = found || l.startsWith(c.serverLogLine);
            EXPECT_TRUE(found) << c.serverLogLine;
        }
        const auto remote = f.root.getChildFile("proj");
        if (c.expected)
            EXPECT_TRUE(DeliveryFixture::serverHoldsFolder(working, remote, *f.cipher));
        else
            EXPECT_TRUE(DeliveryFixture::serverHoldsPrefix(working, remote, *f.cipher));
    }
}

TEST(FtpUploader, NothingListeningFailsThreeTimes)
{
    RecordingPrompter prompter;
    ScriptedMonitor::Script script;
    auto cipher = RunKey::makeCipher("0123abcd");
    FTPproperties target { "127.0.0.1", juce::String(TestServer::unusedPort()), ftpUser, ftpPassword, "proj", {}, {} };
    const auto working = DeliveryFixture::makeWorkingFolder("work-nothing", *cipher, 1000);

    FtpUploader uploader(ScriptedMonitor::settings(script), target, cipher.get());
    prompter.acknowledge(3);
    EXPECT_FALSE(uploader.upload(working, 0));
    ASSERT_EQ(prompter.shown.size(), 3u);
    EXPECT_EQ(prompter.shown[0].title, "Error!");
    EXPECT_TRUE(prompter.shown[0].message.containsIgnoreCase("connect")) << prompter.shown[0].message;

    prompter.clear();
    prompter.acknowledge();
    EXPECT_FALSE(uploader.emptyFolder(0));  // a clearing that could not run is reported
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].title, "Error!");
}

TEST(FtpUploader, CancelMidFileOnAThrottledServer)
{
    FtpFixture f("ftp-throttled", { "--throttle", "400000" });
    ASSERT_TRUE(f.server.isReady());
    const auto working = DeliveryFixture::makeWorkingFolder("work-throttled", *f.cipher, 4 * 1024 * 1024);
    f.script.cancelAtProgress = 0.3;
    auto uploader = f.uploader();
    f.prompter.acknowledge();
    EXPECT_FALSE(uploader.upload(working, 0));
    const auto returned = juce::Time::getMillisecondCounter();
    EXPECT_TRUE(uploader.wasCancelled());
    ASSERT_EQ(f.prompter.shown.size(), 1u);
    EXPECT_EQ(f.prompter.shown[0].title, "Ready!");
    EXPECT_EQ(f.prompter.shown[0].message, "User abort.");
    EXPECT_EQ(f.script.hides, 1);
    // The transfer thread ended at its next callback: no hang, no further box.
    EXPECT_LT(returned - f.script.cancelPressedAt, 5000u);
    EXPECT_TRUE(DeliveryFixture::serverHoldsPrefix(working, f.root.getChildFile("proj"), *f.cipher));
}

TEST(FtpUploader, MultiDiscSubfoldersAndHiddenFiles)
{
    FtpFixture f("ftp-multi");
    ASSERT_TRUE(f.server.isReady());
    const auto working = DeliveryFixture::makeWorkingFolder("work-multi", *f.cipher, 5000);
    DeliveryFixture::writeRandomFile(working.getChildFile("sub/inner file.bin"), 777, 9);
    DeliveryFixture::writeRandomFile(working.getChildFile(".hidden"), 10, 10);

    f.target.RemoteDir = "\\proj\\";
    auto uploader = f.uploader();
    EXPECT_TRUE(uploader.upload(working, 3)) << f.prompter.messages().joinIntoString(" | ");
    const auto remote = f.root.getChildFile("proj/disc3");
    EXPECT_TRUE(remote.getChildFile("sub/inner file.bin").existsAsFile());
    EXPECT_FALSE(remote.getChildFile(".hidden").exists());
    working.getChildFile(".hidden").deleteFile();
    EXPECT_TRUE(DeliveryFixture::serverHoldsFolder(working, remote, *f.cipher));
}

TEST(FtpUploader, RefusesUnsafeNames)
{
    RecordingPrompter prompter;
    ScriptedMonitor::Script script;
    auto cipher = RunKey::makeCipher("0123abcd");
    const auto working = DeliveryFixture::makeWorkingFolder("work-unsafe", *cipher, 100);
    for (auto dir : { "../outside", "proj/..", "pr\x01oj" })
    {
        prompter.clear();
        FTPproperties target { "127.0.0.1", juce::String(TestServer::unusedPort()), "u", "p", dir, {}, {} };
        FtpUploader uploader(ScriptedMonitor::settings(script), target, cipher.get());
        prompter.acknowledge(2);
        EXPECT_FALSE(uploader.upload(working, 0));
        EXPECT_FALSE(uploader.emptyFolder(0));
        ASSERT_EQ(prompter.shown.size(), 2u);
        EXPECT_EQ(prompter.shown[0].message, "The remote folder named by the server cannot be used.");
    }
    EXPECT_EQ(script.runs, 0);  // nothing was sent

    // A file whose name holds a line break never reaches the server.
    prompter.clear();
    DeliveryFixture::writeRandomFile(working.getChildFile("bad\r\nDELE x"), 5, 1);
    FTPproperties target { "127.0.0.1", "21", "u", "p", "proj", {}, {} };
    FtpUploader uploader(ScriptedMonitor::settings(script), target, cipher.get());
    prompter.acknowledge();
    EXPECT_FALSE(uploader.upload(working, 0));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].message.startsWith("The file name"));
    EXPECT_EQ(script.runs, 0);
}

TEST(FtpUploader, EmptyWorkingFolder)
{
    RecordingPrompter prompter;
    ScriptedMonitor::Script script;
    FTPproperties target { "127.0.0.1", "21", "u", "p", "proj", {}, {} };
    FtpUploader uploader(ScriptedMonitor::settings(script), target, nullptr);
    prompter.acknowledge();
    EXPECT_FALSE(uploader.upload(TestEnvironment::freshFolder("work-empty"), 0));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].message, "No files to upload.");
}

TEST(FtpUploader, FolderClearing)
{
    FtpFixture f("ftp-clear");
    ASSERT_TRUE(f.server.isReady());

    // No folder yet: nothing to clear, nothing shown.
    {
        auto uploader = f.uploader();
        EXPECT_TRUE(uploader.emptyFolder(0));
        EXPECT_TRUE(f.prompter.shown.empty());
        EXPECT_EQ(f.script.statuses.joinIntoString("|"), "Connecting to server...|Deleting remote folder contents");
    }

    // An earlier delivery with a data image and a file of someone else's.
    const auto folder = f.root.getChildFile("proj/disc2");
    folder.createDirectory();
    for (auto name : FtpUploader::deleteList())
        folder.getChildFile(name).replaceWithText("old");
    folder.getChildFile("keep.txt").replaceWithText("mine");
    {
        auto uploader = f.uploader();
        EXPECT_TRUE(uploader.emptyFolder(2)) << f.prompter.messages().joinIntoString(" | ");
        EXPECT_TRUE(f.prompter.shown.empty());
        for (auto name : FtpUploader::deleteList())
            EXPECT_FALSE(folder.getChildFile(name).exists()) << name;
        EXPECT_TRUE(folder.getChildFile("keep.txt").existsAsFile());
    }

    // Only some of the names present.
    folder.getChildFile("DDPID").replaceWithText("old");
    {
        auto uploader = f.uploader();
        EXPECT_TRUE(uploader.emptyFolder(2));
        EXPECT_FALSE(folder.getChildFile("DDPID").exists());
    }

    // Cancel at once.
    f.script.cancelInRun = f.script.runs + 1;
    {
        auto uploader = f.uploader();
        f.prompter.acknowledge();
        EXPECT_FALSE(uploader.emptyFolder(2));
        ASSERT_EQ(f.prompter.shown.size(), 1u);
        EXPECT_EQ(f.prompter.shown[0].title, "Ready!");
        EXPECT_EQ(f.prompter.shown[0].message, "User abort.");
    }
}

TEST(FtpUploader, RefusedDeleteIsReported)
{
    FtpFixture f("ftp-refuse-dele", { "--refuse", "DELE" });
    ASSERT_TRUE(f.server.isReady());
    const auto folder = f.root.getChildFile("proj");
    folder.createDirectory();
    folder.getChildFile("IMAGE.DAT").replaceWithText("old");
    auto uploader = f.uploader();
    f.prompter.acknowledge();
    EXPECT_FALSE(uploader.emptyFolder(0));
    ASSERT_EQ(f.prompter.shown.size(), 1u);
    EXPECT_EQ(f.prompter.shown[0].message, "The remote folder could not be cleared: IMAGE.DAT could not be deleted.");
}

namespace
{
// A self-signed certificate made by the openssl tool for subject (and the
// alternative name, when one is given): cert.pem, key.pem, and server.pem
// with both for the test server.
juce::File makeSelfSignedCertificate(const juce::String& name, const juce::String& subject = "/CN=127.0.0.1",
                                     const juce::String& altName = "IP:127.0.0.1")
{
    const auto folder = TestEnvironment::freshFolder(name);
    juce::StringArray command { "openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                                "-keyout", folder.getChildFile("key.pem").getFullPathName(),
                                "-out", folder.getChildFile("cert.pem").getFullPathName(),
                                "-days", "2", "-subj", subject };
    if (altName.isNotEmpty())
        command.addArray({ "-addext", "subjectAltName=" + altName });
    juce::ChildProcess openssl;
    const bool started = openssl.start(command, juce::ChildProcess::wantStdErr);
    if (! started || ! openssl.waitForProcessToFinish(60000) || openssl.getExitCode() != 0)
        return {};
    folder.getChildFile("server.pem")
        .replaceWithText(folder.getChildFile("cert.pem").loadFileAsString()
                         + folder.getChildFile("key.pem").loadFileAsString());
    return folder;
}

bool logHas(const juce::StringArray& lines, const juce::String& start)
{
    for (const auto& l : lines)
        if (l.startsWith(start))
            return true;
    return false;
}
}

// A server with a certificate of its own, which requires TLS before the
// log-in and on the data connections: trusted only through the setting;
// otherwise one clear box, and the account never leaves the program. TLS is
// asked for with AUTH TLS. A trusted certificate made for another host name
// gets a box of its own, which asks for no certificate.
TEST(FtpUploader, ServerWithASelfSignedCertificate)
{
    const auto certificates = makeSelfSignedCertificate("tls-certificate");
    ASSERT_TRUE(certificates.getChildFile("server.pem").existsAsFile()) << "openssl could not make a certificate";
    const auto other = makeSelfSignedCertificate("tls-other-certificate");
    ASSERT_TRUE(other.getChildFile("cert.pem").existsAsFile());
    // Made for another host, each reported by libcurl in words of its own:
    // named by an alternative name, by the subject's name alone, or not at all.
    const auto otherHost
        = makeSelfSignedCertificate("tls-other-host", "/CN=ftp.other.example", "DNS:ftp.other.example");
    ASSERT_TRUE(otherHost.getChildFile("server.pem").existsAsFile());
    const auto otherHostByName = makeSelfSignedCertificate("tls-other-host-cn", "/CN=ftp.other.example", "");
    ASSERT_TRUE(otherHostByName.getChildFile("server.pem").existsAsFile());
    const auto noHost = makeSelfSignedCertificate("tls-no-host", "/O=Other Example", "");
    ASSERT_TRUE(noHost.getChildFile("server.pem").existsAsFile());
    const auto notACertificate = TestEnvironment::freshFolder("tls-garbage").getChildFile("garbage.pem");
    notACertificate.replaceWithText("-----BEGIN CERTIFICATE-----\nnot one\n-----END CERTIFICATE-----\n");

    const juce::String untrusted = FtpUploader::untrustedCertificateText();
    const juce::String wrongHost = FtpUploader::otherHostCertificateText("127.0.0.1");
    struct Case
    {
        const char* name;
        juce::File serverFolder;  // the server's certificate and key
        juce::String trustFile;   // the setting's value
        bool expected;
        juce::String box;         // what both operations show, or "" for nothing
        bool reachesServer;       // AUTH was sent
    } cases[] = {
        { "no-setting", certificates, "", false, untrusted, true },
        { "another-certificate", certificates, other.getChildFile("cert.pem").getFullPathName(), false, untrusted,
          true },
        { "trusted", certificates, certificates.getChildFile("cert.pem").getFullPathName(), true, "", true },
        { "missing-file", certificates, certificates.getChildFile("none.pem").getFullPathName(), false,
          "The certificate file \"" + certificates.getChildFile("none.pem").getFullPathName()
              + "\" named by the setting \"ftpCACertificate\" cannot be read.",
          false },
        { "not-a-certificate", certificates, notACertificate.getFullPathName(), false,
          "The certificate file \"" + notACertificate.getFullPathName()
              + "\" named by the setting \"ftpCACertificate\" holds no certificate that can be read.",
          true },
        { "other-host", otherHost, otherHost.getChildFile("cert.pem").getFullPathName(), false, wrongHost, true },
        { "other-host-by-subject", otherHostByName, otherHostByName.getChildFile("cert.pem").getFullPathName(), false,
          wrongHost, true },
        { "no-host", noHost, noHost.getChildFile("cert.pem").getFullPathName(), false, wrongHost, true },
        // Not trusted comes first: its box tells how to trust one.
        { "other-host-untrusted", otherHost, "", false, untrusted, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FtpFixture f(juce::String("ftp-tls-") + c.name,
                     { "--tls", c.serverFolder.getChildFile("server.pem").getFullPathName() });
        ASSERT_TRUE(f.server.isReady());
        const auto working = DeliveryFixture::makeWorkingFolder(juce::String("work-tls-") + c.name, *f.cipher, 70000);
        auto settings = ScriptedMonitor::settings(f.script, 0.1);
        settings.ftpCACertificate = c.trustFile;
        FtpUploader uploader(settings, f.target, f.cipher.get());

        const int boxes = c.box.isEmpty() ? 0 : 2;
        f.prompter.acknowledge(boxes);
        EXPECT_EQ(uploader.emptyFolder(0), c.expected);
        EXPECT_EQ(uploader.upload(working, 0), c.expected);
        ASSERT_EQ(f.prompter.shown.size(), (size_t) boxes) << f.prompter.messages().joinIntoString(" | ");
        for (const auto& r : f.prompter.shown)
        {
            EXPECT_EQ(r.title, "Error!");
            EXPECT_EQ(r.message, c.box);
        }

        const auto log = f.server.logLines();
        EXPECT_EQ(logHas(log, "CMD AUTH"), c.reachesServer) << log.joinIntoString("\n");
        if (c.reachesServer)
        {
            // AUTH TLS, never libcurl's default AUTH SSL.
            for (const auto& l : log)
                if (l.startsWith("CMD AUTH"))
                {
                    EXPECT_EQ(l, juce::String("CMD AUTH TLS"));
                    break;
                }
            EXPECT_FALSE(logHas(log, "CMD AUTH SSL")) << log.joinIntoString("\n");
        }
        if (c.expected)
        {
            EXPECT_TRUE(DeliveryFixture::serverHoldsFolder(working, f.root.getChildFile("proj"), *f.cipher));
            // The server refuses the log-in and the data connections without TLS.
            for (auto command : { "USER", "PASS", "PROT", "STOR" })
                EXPECT_TRUE(logHas(log, juce::String("TLS ") + command)) << command;
        }
        else
        {
            // Stopped before the log-in, on this connection and on any other.
            EXPECT_FALSE(logHas(log, "CMD USER")) << log.joinIntoString("\n");
            EXPECT_FALSE(logHas(log, "CMD PASS")) << log.joinIntoString("\n");
            EXPECT_FALSE(f.root.getChildFile("proj").exists());
        }
    }

    // The box names the server connected to, and asks for no certificate of
    // the user's.
    EXPECT_TRUE(wrongHost.contains("127.0.0.1")) << wrongHost;
    EXPECT_TRUE(wrongHost.contains("does not name")) << wrongHost;
    EXPECT_FALSE(wrongHost.contains("ftpCACertificate")) << wrongHost;
}

// The whole set goes over one log-in; the server's size of each file is
// asked on that connection right after the file, once per file.
TEST(FtpUploader, OneConnectionForTheWholeSet)
{
    FtpFixture f("ftp-one-connection");
    ASSERT_TRUE(f.server.isReady());
    const auto working = DeliveryFixture::makeWorkingFolder("work-one-connection", *f.cipher, 200000);
    const int files = working.getNumberOfChildFiles(juce::File::findFiles);
    auto uploader = f.uploader();
    EXPECT_TRUE(uploader.upload(working, 0)) << f.prompter.messages().joinIntoString(" | ");
    EXPECT_TRUE(DeliveryFixture::serverHoldsFolder(working, f.root.getChildFile("proj"), *f.cipher));

    int logins = 0, sizes = 0, stores = 0;
    juce::String last;
    for (const auto& l : f.server.logLines())
    {
        logins += l.startsWith("CMD USER") ? 1 : 0;
        stores += l.startsWith("CMD STOR") ? 1 : 0;
        if (l.startsWith("CMD SIZE"))
        {
            ++sizes;
            // Right after the file it asks about.
            EXPECT_EQ(last.fromFirstOccurrenceOf("CMD STOR ", false, false), l.fromFirstOccurrenceOf("CMD SIZE ", false, false));
        }
        if (l.startsWith("CMD "))
            last = l;
    }
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(stores, files);
    EXPECT_EQ(sizes, files);
    // Every file's status was shown, in the order sent.
    EXPECT_EQ(f.script.statuses.size(), files + 1);
    EXPECT_EQ(f.script.runs, 1);
}
