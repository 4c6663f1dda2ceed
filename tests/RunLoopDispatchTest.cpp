#include <gtest/gtest.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "support/MessagePump.h"

// The message loop calls the callbacks of every descriptor that poll found
// ready, one batch at a time. A callback that opens a box runs a modal loop,
// which dispatches batches of its own before the outer batch is through: the
// outer batch must still call exactly its own callbacks, each once.

namespace
{
// An eventfd registered with the message loop. Its callback reads the
// counter, so the descriptor is no longer ready, and counts the calls.
class ReadySource
{
public:
    ReadySource()
        : fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
    {
        juce::LinuxEventLoop::registerFdCallback(fd, [this](int)
        {
            std::uint64_t value = 0;
            [[maybe_unused]] const auto got = ::read(fd, &value, sizeof value);
            ++calls;
            if (onCall)
                onCall();
        });
    }

    ~ReadySource()
    {
        unregister();
        ::close(fd);
    }

    void makeReady()
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto put = ::write(fd, &one, sizeof one);
    }

    void unregister()
    {
        if (registered)
            juce::LinuxEventLoop::unregisterFdCallback(fd);
        registered = false;
    }

    const int fd;
    int calls = 0;
    std::function<void()> onCall;

private:
    bool registered = true;
};

using Sources = std::vector<std::unique_ptr<ReadySource>>;

Sources makeSources(int count)
{
    Sources sources;
    for (int i = 0; i < count; ++i)
        sources.push_back(std::make_unique<ReadySource>());
    return sources;
}

// A small window run as a modal loop until told to leave, or until a
// deadline so that a fault cannot hang the test.
class ModalBox : public juce::Component, private juce::Timer
{
public:
    ModalBox() { setSize(160, 60); }
    ~ModalBox() override { stopTimer(); }

    int run()
    {
        addToDesktop(juce::ComponentPeer::windowIsTemporary);
        setVisible(true);
        startTimer(10000);
        return runModalLoop();
    }

    void leave() { exitModalState(1); }

private:
    void timerCallback() override
    {
        stopTimer();
        exitModalState(0);
    }
};

bool allCalled(const Sources& sources)
{
    for (auto& source : sources)
        if (source->calls == 0)
            return false;
    return true;
}
}

// Two descriptors are ready in one batch. The first one's callback opens a
// modal loop and, inside it, many more descriptors become ready at once: more
// than any batch before, so that a list shared by all dispatches would have
// to grow under the outer batch. The outer batch then goes on with its own
// second callback; every callback runs exactly once.
TEST(RunLoopDispatchInWindow, ANestedModalLoopLeavesTheOuterBatchItsOwnCallbacks)
{
    for (const int nestedCount : { 3, 16 })
    {
        SCOPED_TRACE(nestedCount);
        auto outer = makeSources(2);
        if (outer[0]->fd > outer[1]->fd)
            std::swap(outer[0], outer[1]);   // poll lists descriptors by number
        auto nested = makeSources(nestedCount);

        ModalBox box;
        int modalResult = -1;
        for (auto& source : nested)
            source->onCall = [&] { if (allCalled(nested)) box.leave(); };
        outer[0]->onCall = [&]
        {
            for (auto& source : nested)
                source->makeReady();
            modalResult = box.run();
        };

        outer[0]->makeReady();
        outer[1]->makeReady();
        ASSERT_TRUE(MessagePump::until([&] { return outer[1]->calls > 0 && modalResult != -1; }));
        // Anything still owed to the batches has run once this has.
        ASSERT_TRUE(MessagePump::drain());

        EXPECT_EQ(modalResult, 1) << "the nested descriptors were not all handled inside the modal loop";
        EXPECT_EQ(outer[0]->calls, 1);
        EXPECT_EQ(outer[1]->calls, 1);
        for (auto& source : nested)
            EXPECT_EQ(source->calls, 1) << "descriptor " << source->fd;
        box.removeFromDesktop();
    }
}

// A callback that an earlier callback of the same batch has unregistered is
// not called, although poll found its descriptor ready.
TEST(RunLoopDispatchInWindow, ACallbackUnregisteredEarlierInItsBatchIsNotCalled)
{
    auto sources = makeSources(2);
    if (sources[0]->fd > sources[1]->fd)
        std::swap(sources[0], sources[1]);
    sources[0]->onCall = [&] { sources[1]->unregister(); };

    sources[0]->makeReady();
    sources[1]->makeReady();
    ASSERT_TRUE(MessagePump::until([&] { return sources[0]->calls > 0; }));
    ASSERT_TRUE(MessagePump::drain());

    EXPECT_EQ(sources[0]->calls, 1);
    EXPECT_EQ(sources[1]->calls, 0);
}
