// The modes without a window run with no display: the real program, started
// with DISPLAY unset and with DISPLAY naming a display that only this test
// listens on, never reaches for one.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <juce_core/juce_core.h>

#include "support/ForeignDDPSet.h"
#include "support/TestEnvironment.h"

namespace
{
// A display nobody serves: the abstract socket that an X client of this
// machine (libX11 through libxcb) tries first for DISPLAY=:n. A client that
// connects waits in its queue until connections() takes it and hangs up,
// so the client's open of the display fails at once.
class DisplayTrap
{
public:
    DisplayTrap()
    {
        for (int n = 7000; n < 7200 && fd < 0; ++n)
        {
            const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            const auto name = "/tmp/.X11-unix/X" + std::to_string(n);
            std::memcpy(address.sun_path + 1, name.data(), name.size());
            const auto length = (socklen_t) (offsetof(sockaddr_un, sun_path) + 1 + name.size());
            if (s >= 0 && ::bind(s, (const sockaddr*) &address, length) == 0 && ::listen(s, 8) == 0)
            {
                fd = s;
                number = n;
            }
            else if (s >= 0)
                ::close(s);
        }
    }
    ~DisplayTrap()
    {
        if (fd >= 0)
            ::close(fd);
    }

    bool listening() const { return fd >= 0; }
    juce::String display() const { return ":" + juce::String(number); }

    // The clients that connected since the last call.
    int connections()
    {
        int count = 0;
        for (int c; (c = ::accept(fd, nullptr, nullptr)) >= 0; ++count)
            ::close(c);
        return count;
    }

private:
    int fd = -1;
    int number = 0;
};

struct Run
{
    int status = -1;
    juce::String out, err;
    int displayConnections = 0;
};

// Runs `command` with an environment of PATH, a fresh HOME and, when given,
// DISPLAY alone (no XAUTHORITY, no WAYLAND_DISPLAY), taking every connection
// that reaches the trap while it runs.
Run runBare(const juce::StringArray& command, const juce::String& display, DisplayTrap& trap, const juce::File& home)
{
    const auto out = home.getSiblingFile(home.getFileName() + ".out");
    const auto err = home.getSiblingFile(home.getFileName() + ".err");
    juce::StringArray env { "env", "-i", "PATH=" + juce::SystemStats::getEnvironmentVariable("PATH", "/usr/bin:/bin"),
                            "HOME=" + home.getFullPathName() };
    if (display.isNotEmpty())
        env.add("DISPLAY=" + display);
    env.addArray(command);
    auto quoted = [](const juce::String& word) { return "'" + word.replace("'", "'\\''") + "'"; };
    juce::String line;
    for (auto& a : env)
        line << quoted(a) << " ";
    line << "> " << quoted(out.getFullPathName()) << " 2> " << quoted(err.getFullPathName());

    Run r;
    juce::ChildProcess p;
    if (! p.start(juce::StringArray { "bash", "-c", line }, 0))
    {
        ADD_FAILURE() << "cannot run " << line;
        return r;
    }
    // A program that connects would wait for the server's answer: the trap
    // hangs up on it, so it goes on (and fails) instead of hanging.
    // The framework keeps the exit status only from the call of isRunning()
    // that sees the end, so it is not asked again after that.
    const auto deadline = juce::Time::getMillisecondCounter() + 120000;
    bool ended = false;
    while (! ended && juce::Time::getMillisecondCounter() < deadline)
    {
        ended = ! p.isRunning();
        r.displayConnections += trap.connections();
        if (! ended)
            juce::Thread::sleep(5);
    }
    if (! ended)
    {
        p.kill();
        ADD_FAILURE() << "still running after two minutes: " << line;
        return r;
    }
    r.status = (int) p.getExitCode();
    r.out = out.loadFileAsString();
    r.err = err.loadFileAsString();
    return r;
}
}

TEST(CommandLine, EveryModeRunsWithNoDisplayAndNeverReachesOne)
{
    DisplayTrap trap;
    ASSERT_TRUE(trap.listening());
    const auto folder = TestEnvironment::freshFolder("command-line-no-display");
    const auto home = folder.getChildFile("home");

    // The trap catches an X client: libX11 opening the display it names.
    ASSERT_TRUE(home.createDirectory());
    const auto client = runBare({ "python3", "-c",
                                  "import ctypes; x = ctypes.CDLL('libX11.so.6'); x.XOpenDisplay.restype = ctypes.c_void_p; "
                                  "print(x.XOpenDisplay(None))" },
                                trap.display(), trap, home);
    ASSERT_EQ(client.status, 0) << client.err;
    EXPECT_EQ(client.displayConnections, 1);
    EXPECT_EQ(client.out.trim(), "None");

    ForeignDDPSet set("command-line-set");
    set.simpleTracks(2, 300);
    set.tracks[1].isrc = "DEA123400002";   // on both of its entries in the set
    set.write();
    set.md5sumList("MD5-Checksum.md5", { "DDPID", "DDPMS", "PQDESCR", "IMAGE.DAT" });
    const auto pdf = folder.getChildFile("sheet.pdf");
    const auto program = juce::String(PLINDOR_BINARY_DIR) + "/plindor";

    struct Case
    {
        juce::StringArray arguments;
        int status;
        juce::String outStart, outEnd, errStart;
        juce::String wholeOut = {};   // when given, the whole standard output
    };
    // The same project as "Open DDP": track 2's ISRC on its first entry only.
    const juce::String checkOut = "track\tindex\tstart\tlength\tisrc\ttitle\tperformer\n"
                                  "01\t00\t00:00:00\t00:02:00\t\t\t\n"
                                  "01\t01\t00:02:00\t00:04:00\t\t\t\n"
                                  "02\t00\t00:06:00\t00:02:00\tDEA123400002\t\t\n"
                                  "02\t01\t00:08:00\t00:04:00\t\t\t\n"
                                  "mcn\t\n"
                                  "leadout\t00:12:00\n"
                                  "checksum\tOK\tDDPID\n"
                                  "checksum\tOK\tDDPMS\n"
                                  "checksum\tOK\tPQDESCR\n"
                                  "checksum\tOK\tIMAGE.DAT\n";
    const Case cases[] = {
        { { "--help" }, 0, "Usage: plindor ", "No display is needed for these modes.\n", "" },
        { { "--check-ddp", set.folder.getFullPathName() }, 0, "track\tindex\tstart\tlength\tisrc\ttitle\tperformer\n",
          "checksum\tOK\tIMAGE.DAT\n", "", checkOut },
        { { "--pq-sheet", set.folder.getFullPathName(), pdf.getFullPathName() }, 0, pdf.getFullPathName() + "\t",
          "\t1 page\n", "" },
        { { "--check-ddp", folder.getChildFile("none").getFullPathName() }, 1, "", "",
          "plindor: " + folder.getChildFile("none").getFullPathName() + " is not a folder." },
        { { "--pq-sheet", set.folder.getFullPathName() }, 2, "", "", "plindor: --pq-sheet takes <ddp-folder> <file.pdf>" },
        { { "--window" }, 2, "", "", "plindor: unknown option --window" },
    };
    for (const auto& display : { juce::String(), trap.display() })
        for (const auto& c : cases)
        {
            const auto what = (display.isEmpty() ? "DISPLAY unset: " : "DISPLAY=" + display + ": ")
                              + c.arguments.joinIntoString(" ");
            SCOPED_TRACE(what);
            home.deleteRecursively();
            ASSERT_TRUE(home.createDirectory());
            pdf.deleteFile();
            juce::StringArray command { program };
            command.addArray(c.arguments);

            const auto r = runBare(command, display, trap, home);
            EXPECT_EQ(r.status, c.status) << r.err;
            EXPECT_EQ(r.displayConnections, 0);
            EXPECT_TRUE(r.out.startsWith(c.outStart)) << r.out;
            EXPECT_TRUE(r.out.endsWith(c.outEnd)) << r.out;
            if (c.wholeOut.isNotEmpty())
                EXPECT_EQ(r.out, c.wholeOut);
            if (c.errStart.isEmpty())
                EXPECT_TRUE(r.err.isEmpty()) << r.err;
            else
                EXPECT_TRUE(r.err.startsWith(c.errStart)) << r.err;
            // Nothing of the window's start: no settings, no instance lock.
            EXPECT_EQ(home.findChildFiles(juce::File::findFilesAndDirectories, true, "*").size(), 0);
            if (c.arguments[0] == "--pq-sheet" && c.status == 0)
            {
                juce::MemoryBlock head;
                if (auto in = pdf.createInputStream())
                    in->readIntoMemoryBlock(head, 5);
                EXPECT_EQ(head.toString(), "%PDF-");
            }
        }
}
