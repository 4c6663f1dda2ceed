// The hold point a test of the whole program holds a job at: off without
// PLINDOR_JOB_HOLDS, and with it a wait while the point's file is there that
// ends when the file goes or the job no longer wants to wait.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "base/JobHold.h"
#include "support/TestEnvironment.h"

namespace
{
bool waitFor(const std::atomic<bool>& done)
{
    for (int i = 0; i < 500 && ! done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done;
}
}

TEST(JobHoldTest, HoldsOnlyWhileTheTestsFileIsThere)
{
    const auto folder = TestEnvironment::freshFolder("job-holds");
    const auto file = folder.getChildFile("export.hold");
    ASSERT_TRUE(file.create());

    // Off without the variable, and with a relative folder.
    ::unsetenv("PLINDOR_JOB_HOLDS");
    JobHold::at("export", nullptr);
    ::setenv("PLINDOR_JOB_HOLDS", "relative/folder", 1);
    JobHold::at("export", nullptr);

    ::setenv("PLINDOR_JOB_HOLDS", folder.getFullPathName().toRawUTF8(), 1);
    JobHold::at("another", nullptr);  // no file of its own: no hold

    std::atomic<bool> done { false };
    std::thread job([&] {
        JobHold::at("export", [] { return true; });
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(done);
    ASSERT_TRUE(file.deleteFile());
    EXPECT_TRUE(waitFor(done));
    job.join();

    // A job asked to stop goes on at once.
    ASSERT_TRUE(file.create());
    std::atomic<bool> wanted { true };
    done = false;
    std::thread stopped([&] {
        JobHold::at("export", [&] { return wanted.load(); });
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(done);
    wanted = false;
    EXPECT_TRUE(waitFor(done));
    stopped.join();
    ::unsetenv("PLINDOR_JOB_HOLDS");
}
