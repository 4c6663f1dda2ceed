/*
 * Starts a Python test server as a child process with its own log file and reads the first line of
 * its standard output to learn the port it bound. The destructor kills the process if it is still
 * running and waits for it to end.
 */
#include "TestServer.h"

#include "TestEnvironment.h"

TestServer::TestServer(const juce::String& script, const juce::StringArray& arguments)
{
    static std::atomic<int> counter { 0 };
    // The shared counter gives each server its own log folder: the first is server-logs-1 and the
    // next is server-logs-2.
    log = TestEnvironment::freshFolder("server-logs-" + juce::String(++counter)).getChildFile("log.txt");
    log.create();

    juce::StringArray command { "/usr/bin/python3", juce::String(PLINDOR_TEST_SOURCE_DIR) + "/servers/" + script,
                                "--log", log.getFullPathName() };
    command.addArray(arguments);
    if (! process.start(command, juce::ChildProcess::wantStdOut))
        return;

    juce::String line;
    char c = 0;
    // Reads one byte at a time up to the first newline or the end of output. "READY 40123" sets
    // port to 40123, while any other line or a failed start leaves port 0, so isReady is false.
    while (process.readProcessOutput(&c, 1) == 1 && c != '\n')
        line += c;
    if (line.startsWith("READY "))
        port = line.fromFirstOccurrenceOf(" ", false, false).getIntValue();
}

TestServer::~TestServer()
{
    if (process.isRunning())
        process.kill();
    process.waitForProcessToFinish(5000);
}

juce::StringArray TestServer::logLines() const
{
    juce::StringArray lines;
    lines.addLines(log.loadFileAsString());
    lines.removeEmptyStrings();
    return lines;
}

int TestServer::unusedPort()
{
    juce::StreamingSocket s;
    // Port 0 lets the system choose a free port, and closing the listener straight away leaves
    // that port unbound.
    s.createListener(0, "127.0.0.1");
    const int port = s.getBoundPort();
    s.close();
    return port;
}
