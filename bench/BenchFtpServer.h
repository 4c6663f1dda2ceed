#pragma once

// The FTP server of the upload tests (tests/servers/ftp_server.py) for the
// benchmarks that upload: started on a free port of 127.0.0.1, ended with
// the object.

#include <juce_core/juce_core.h>

namespace bench
{
// The server of the upload tests, ended by its process id.
struct FtpServer
{
    juce::ChildProcess process;
    int port = 0;

    bool start(const juce::File& root, const juce::File& log)
    {
        const auto script = juce::File(PLINDOR_SOURCE_DIR).getChildFile("tests/servers/ftp_server.py");
        if (! process.start(juce::StringArray { "/usr/bin/python3", script.getFullPathName(), "--root",
                                                root.getFullPathName(), "--user", "bench", "--password", "bench-pw",
                                                "--log", log.getFullPathName(), "--lifetime", "3600" },
                            juce::ChildProcess::wantStdOut))
            return false;
        juce::String line;
        char c = 0;
        const auto deadline = juce::Time::getMillisecondCounter() + 20000;
        while (juce::Time::getMillisecondCounter() < deadline && process.readProcessOutput(&c, 1) == 1)
        {
            if (c == '\n')
            {
                if (line.startsWith("READY "))
                {
                    port = line.fromFirstOccurrenceOf(" ", false, false).getIntValue();
                    return port > 0;
                }
                line.clear();
            }
            else
                line << c;
        }
        return false;
    }
    ~FtpServer() { process.kill(); }
};
} // namespace bench
