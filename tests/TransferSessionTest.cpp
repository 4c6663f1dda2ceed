/*
 * Tests TransferSession's curl callbacks, called both directly and through real transfers: the
 * header callback reads the content length, write fills an optional sink, read drains an upload
 * source, progress reports, and after a cancel each callback returns its abort value. A
 * ScriptedMonitor script stands in for the progress window; it records statuses, runs and hides,
 * and cancels in a chosen run. A local TestServer answers with a reply file, and a "delay" in that
 * file makes it hold the reply. Each test keeps the same order: open, set the URL, showProgress,
 * then perform or runJob.
 */
#include <gtest/gtest.h>

#include "support/RecordingPrompter.h"
#include "support/ScriptedMonitor.h"
#include "support/TestEnvironment.h"
#include "support/TestServer.h"
#include "upload/TransferProgressWindow.h"
#include "upload/TransferSession.h"
#include "upload/WebServiceClient.h"

TEST(TransferSession, ListenerCallbacks)
{
    ScriptedMonitor::Script script;
    TransferSession session(ScriptedMonitor::settings(script));
    ASSERT_TRUE(session.open());
    // The wrapper is passed as each callback's userdata pointer, and the callbacks keep their
    // state in it: byteCount, downloadSink and uploadSource.
    auto& w = session.curl();

    // Content length in any letter case; other lines leave it; the whole line is taken.
    char line1[] = "Content-Length: 1234\r\n";
    // The header callback gets size 1 times 22 bytes for this line and must return all 22, or curl
    // treats the header as refused.
    EXPECT_EQ(session.header(line1, 1, sizeof(line1) - 1, &w), sizeof(line1) - 1);
    EXPECT_EQ(w.byteCount.load(), 1234);
    char line2[] = "Content-Type: text/xml\r\n";
    EXPECT_EQ(session.header(line2, 1, sizeof(line2) - 1, &w), sizeof(line2) - 1);
    EXPECT_EQ(w.byteCount.load(), 1234);

    // Write goes to the sink, or is accepted and dropped without one.
    char data[] = "abc";
    // With no sink the 3 bytes still count as written, so curl does not fail the transfer.
    EXPECT_EQ(session.write(data, 1, 3, &w), 3u);
    juce::MemoryOutputStream sink;
    w.downloadSink = &sink;
    EXPECT_EQ(session.write(data, 1, 3, &w), 3u);
    EXPECT_EQ(sink.toString(), "abc");

    // Read passes the source through; an empty source ends the upload.
    const char bytes[13] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 };
    // The false means the stream does not copy `bytes`, so the array must outlive `source`.
    juce::MemoryInputStream source(bytes, sizeof(bytes), false);
    w.uploadSource = &source;
    char buffer[32] = {};
    // The callback asks for up to 32 bytes, and the source gives all 13 it has.
    EXPECT_EQ(session.read(buffer, 1, 32, &w), 13u);
    EXPECT_EQ(memcmp(buffer, bytes, 13), 0);
    // Returning 0 from progress lets the transfer go on.
    EXPECT_EQ(session.progress(&w, 0, 0, 13, 13), 0);
    juce::MemoryInputStream empty(bytes, 0, false);
    w.uploadSource = &empty;
    // A read returning 0 tells curl the upload is complete.
    EXPECT_EQ(session.read(buffer, 1, 32, &w), 0u);
    // Both are cleared so that `w` keeps no pointers to streams that are about to leave scope.
    w.uploadSource = nullptr;
    w.downloadSink = nullptr;
}

TEST(TransferSession, CancelledCallbacksReturnTheirAbortValues)
{
    // A transfer cancelled at once: afterwards every callback aborts.
    RecordingPrompter prompter;
    ScriptedMonitor::Script script;
    // The monitor cancels during its first run, which is the only run this perform makes.
    script.cancelInRun = 1;
    TransferSession session(ScriptedMonitor::settings(script));
    ASSERT_TRUE(session.open());
    session.curl().setOption(CURLOPT_URL, "http://127.0.0.1:" + juce::String(TestServer::unusedPort()) + "/");
    session.showProgress("Connecting to server...");
    // A cancelled perform gives 0 and leaves wasCancelled set.
    EXPECT_EQ(session.perform(nullptr, nullptr), 0);
    EXPECT_TRUE(session.wasCancelled());
    auto& w = session.curl();
    char data[8] = {};
    // A write or header result smaller than the bytes offered makes curl abort.
    EXPECT_EQ(session.write(data, 1, 8, &w), 0u);
    EXPECT_EQ(session.header(data, 1, 8, &w), 0u);
    EXPECT_EQ(session.read(data, 1, 8, &w), (size_t) CURL_READFUNC_ABORT);
    EXPECT_EQ(session.progress(&w, 0, 0, 0, 0), -1);
    EXPECT_TRUE(prompter.shown.empty());  // the request decides which box follows
}

TEST(TransferSession, RealProgressWindowRunsARequestAndCancels)
{
    // The program's own window: title, Cancel with Escape, ends with the transfer.
    const auto replyFile = TestEnvironment::freshFolder("ws-window").getChildFile("reply.json");
    replyFile.replaceWithText(R"({"inner":"<ProjectInfo><Success>ok</Success></ProjectInfo>"})");
    TestServer server("web_service.py", { "--reply", replyFile.getFullPathName(), "--lifetime", "30" });
    ASSERT_TRUE(server.isReady());

    double progressValue = 0;
    juce::AlertWindow* slot = nullptr;
    juce::StringArray titles;
    TransferSettings settings;
    // Records "title/message" for each window shown and hands back the program's own window, bound
    // to progressValue and to `slot`.
    settings.makeMonitor = [&](const juce::String& title, const juce::String& message) {
        titles.add(title + "/" + message);
        return std::make_unique<TransferProgressWindow>(title, message, progressValue, &slot);
    };

    RecordingPrompter prompter;
    const auto base = "http://127.0.0.1:" + juce::String(server.getPort()) + "/";
    FTPproperties target;
    target.CustomerID = "C";
    target.ProjectID = "P";
    {
        WebServiceClient client(settings, base);
        prompter.acknowledge();
        EXPECT_TRUE(client.createActivities(target));
    }
    EXPECT_EQ(titles.joinIntoString("|"), "Transfer Progress/File");
    EXPECT_EQ(slot, nullptr);  // the window is gone after the request
    EXPECT_EQ(prompter.titles().joinIntoString("|"), "Success!");

    // A slow reply: Escape on the window cancels it.
    replyFile.replaceWithText(R"({"inner":"<ProjectInfo/>","delay":6})");
    prompter.clear();
    // Polls on the message thread until the window is modal, checks its title and single button,
    // presses Escape once and stops.
    struct Presser : juce::Timer
    {
        juce::AlertWindow** window;
        void timerCallback() override
        {
            if (*window != nullptr && (*window)->isCurrentlyModal())
            {
                EXPECT_EQ((*window)->getName(), "Transfer Progress");
                EXPECT_EQ((*window)->getNumButtons(), 1);
                static_cast<juce::Component*>(*window)->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
                stopTimer();
            }
        }
    } presser;
    presser.window = &slot;
    // Polls every 200 ms, well inside the reply's 6 s delay.
    presser.startTimer(200);
    const auto start = juce::Time::getMillisecondCounter();
    WebServiceClient client(settings, base);
    prompter.acknowledge();
    EXPECT_FALSE(client.createActivities(target));
    // The reply is held for 6 s, so an end within 4 s shows that Escape cut the request short.
    EXPECT_LT(juce::Time::getMillisecondCounter() - start, 4000u);
    EXPECT_EQ(prompter.titles().joinIntoString("|"), "Canceled!");
    EXPECT_EQ(prompter.messages().joinIntoString("|"), "User abort.");
}

// A job runs its transfers one after another on the wrapper's one thread,
// its status texts reach the window in order, and a cancel stops the job: its
// running transfer aborts and no later one reaches the server.
TEST(TransferSession, AJobRunsItsTransfersOnOneThreadAndStopsAtACancel)
{
    const auto replyFile = TestEnvironment::freshFolder("ws-job").getChildFile("reply.json");
    replyFile.replaceWithText(R"({"inner":"<ProjectInfo><Success>ok</Success></ProjectInfo>"})");
    TestServer server("web_service.py", { "--reply", replyFile.getFullPathName(), "--lifetime", "30" });
    ASSERT_TRUE(server.isReady());
    const auto url = "http://127.0.0.1:" + juce::String(server.getPort()) + "/";

    ScriptedMonitor::Script script;
    TransferSession session(ScriptedMonitor::settings(script));
    ASSERT_TRUE(session.open());
    session.curl().setOption(CURLOPT_URL, url);
    session.showProgress("Connecting to server...");

    std::vector<juce::Thread::ThreadID> threads;
    juce::MemoryOutputStream bodies;
    // The job's result becomes runJob's result, unless the job is cancelled.
    const int result = session.runJob([&](TransferSession& s) {
        for (int i = 1; i <= 3; ++i)
        {
            s.postStatus("Request " + juce::String(i));
            threads.push_back(juce::Thread::getCurrentThreadId());
            // Any failed transfer ends the job with -1, so a result of 1 means all three
            // succeeded.
            if (s.transfer(nullptr, &bodies) != CURLE_OK)
                return -1;
        }
        return 1;
    });
    EXPECT_EQ(result, 1);
    // A single monitor run spans the whole job, not one run per transfer.
    EXPECT_EQ(script.runs, 1);
    EXPECT_EQ(script.statuses.joinIntoString("|"), "Connecting to server...|Request 1|Request 2|Request 3");
    ASSERT_EQ(threads.size(), 3u);
    // The job thread is not the test's thread, and the second and third checks show one thread
    // served all three transfers.
    EXPECT_NE(threads[0], juce::Thread::getCurrentThreadId());
    EXPECT_EQ(threads[1], threads[0]);
    EXPECT_EQ(threads[2], threads[0]);
    EXPECT_EQ(server.logLines().size(), 3);

    // The service now holds every request: Cancel during the job's first.
    replyFile.replaceWithText(R"({"inner":"<ProjectInfo/>","delay":8})");
    // Cancels during the next run, 1500 ms in, while the server holds the first request for 8 s.
    script.cancelInRun = script.runs + 1;
    script.cancelAfterMs = 1500;
    std::vector<CURLcode> codes;
    const auto start = juce::Time::getMillisecondCounter();
    EXPECT_EQ(session.runJob([&](TransferSession& s) {
        for (int i = 0; i < 3; ++i)
        {
            codes.push_back(s.transfer(nullptr, nullptr));
        }
        return 1;
    }),
              0);
    EXPECT_LT(juce::Time::getMillisecondCounter() - start, 5000u);
    EXPECT_TRUE(session.wasCancelled());
    EXPECT_EQ(script.hides, 1);
    ASSERT_EQ(codes.size(), 3u);
    // The two transfers after the cancel fail at once as well.
    for (auto code : codes)
        EXPECT_NE(code, CURLE_OK);
    // Three requests from the first job plus the single held one make 4.
    EXPECT_EQ(server.logLines().size(), 4);  // the held one; none after it
}
