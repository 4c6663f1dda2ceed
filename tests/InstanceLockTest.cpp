#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/InstanceLock.h"
#include "support/TestEnvironment.h"

TEST(InstanceLock, OneHolderPerFileAndItsWindowForTheNext)
{
    const auto folder = TestEnvironment::freshFolder("instance-lock");
    const auto file = folder.getChildFile("user/instance.lock");

    auto first = std::make_unique<InstanceLock>(file);
    ASSERT_EQ(first->getState(), InstanceLock::State::held);
    struct stat info {};
    ASSERT_EQ(::stat(file.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Before the window exists the record names no window.
    InstanceLock second(file);
    EXPECT_EQ(second.getState(), InstanceLock::State::heldElsewhere);
    EXPECT_EQ(second.readHolder().processId, (int) ::getpid());
    EXPECT_EQ(second.readHolder().window, 0u);

    first->publishWindow(0x3a00007, ":93");
    auto holder = second.readHolder();
    EXPECT_EQ(holder.window, 0x3a00007u);
    EXPECT_EQ(holder.display, ":93");
    second.publishWindow(1, ":1");  // only the holder writes
    EXPECT_EQ(InstanceLock(file).readHolder().window, 0x3a00007u);

    // Another user's (or test's) file is another lock.
    InstanceLock other(folder.getChildFile("other/instance.lock"));
    EXPECT_EQ(other.getState(), InstanceLock::State::held);

    // The lock goes with its holder, and so does its record.
    first.reset();
    EXPECT_EQ(InstanceLock(file).readHolder().window, 0u);
    InstanceLock next(file);
    EXPECT_EQ(next.getState(), InstanceLock::State::held);
}

TEST(InstanceLock, AnUnusableFileBlocksNothing)
{
    const auto folder = TestEnvironment::freshFolder("instance-lock-unusable");
    // A folder where the lock file should be: it cannot be opened.
    const auto file = folder.getChildFile("instance.lock");
    ASSERT_TRUE(file.createDirectory());
    InstanceLock lock(file);
    EXPECT_EQ(lock.getState(), InstanceLock::State::unavailable);
}
