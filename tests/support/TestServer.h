#pragma once

#include <juce_core/juce_core.h>

// A Python server of tests/servers started on 127.0.0.1: waits for its
// "READY <port>" line (it binds a free port itself) and ends the process by
// its id when the test is done. The servers also end by themselves after a
// bounded lifetime.
class TestServer
{
public:
    TestServer(const juce::String& script, const juce::StringArray& arguments);
    ~TestServer();

    bool isReady() const { return port > 0; }
    int getPort() const { return port; }
    juce::File getLog() const { return log; }
    juce::StringArray logLines() const;

    // A port on 127.0.0.1 where nothing listens.
    static int unusedPort();

private:
    juce::ChildProcess process;
    juce::File log;
    int port = 0;
};
