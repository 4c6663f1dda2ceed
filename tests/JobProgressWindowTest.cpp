#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/JobProgressWindow.h"
#include "app/QuitRequest.h"
#include "support/HeldJob.h"

namespace
{
constexpr const char* title = "Held Job";
using Stop = JobProgressWindow::Stop;

enum class Action { escape, close, stopButton, dismiss };
enum class Phase { running, posted };

const char* nameOf(Action a)
{
    switch (a)
    {
        case Action::escape: return "Escape";
        case Action::close: return "the close button";
        case Action::stopButton: return "Stop";
        case Action::dismiss: return "a quit's dismissal";
    }
    return "";
}

juce::AlertWindow* findWindow()
{
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* w = dynamic_cast<juce::AlertWindow*>(juce::Desktop::getInstance().getComponent(i)))
            if (w->getName() == title && w->isVisible())
                return w;
    return nullptr;
}

juce::Button* findButton(juce::Component& window, const juce::String& text)
{
    for (auto* child : window.getChildren())
        if (auto* b = dynamic_cast<juce::Button*>(child); b != nullptr && b->getButtonText() == text)
            return b;
    return nullptr;
}

// Does what the person (or the quit) does, through the window's peer as the
// window system would deliver it. False when there is nothing to act on.
bool act(Action action)
{
    auto* window = findWindow();
    if (window == nullptr || window->getPeer() == nullptr)
        return false;
    switch (action)
    {
        case Action::escape: window->getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::escapeKey)); return true;
        case Action::close: window->getPeer()->handleUserClosingWindow(); return true;
        case Action::stopButton:
            if (auto* stop = findButton(*window, JobProgressWindow::stopText))
            {
                stop->triggerClick();
                return true;
            }
            return false;
        case Action::dismiss: return QuitRequest::dismissModalLoops();
    }
    return false;
}

// Brings the job behind the window to the phase, from inside the window's
// modal loop: held at its hold, or with its result posted and not received
// (this message holds the loop until then).
bool bringTo(HeldJob& job, Phase phase)
{
    if (! job.waitUntilHeld())
        return false;
    if (phase == Phase::posted)
    {
        job.release();
        return job.waitUntilPosted();
    }
    return true;
}
}

// Escape, the close button, Stop and a quit's dismissal of the modal loops,
// each while the job runs (held at a known point) and after its result was
// posted but before the window got it, for a job that can stop and one that
// cannot (the finish's "Please wait..."). One rule: where the job can stop,
// they stop it and the window waits for its result; where it cannot they are
// ignored; a quit asks any job to stop and tells the caller the program is
// quitting. A result already posted is the one the caller gets.
TEST(JobProgressWindow, EscapeCloseStopAndQuitFollowOneRule)
{
    for (const auto stop : { Stop::allowed, Stop::never })
        for (const auto phase : { Phase::running, Phase::posted })
            for (const auto action : { Action::escape, Action::close, Action::stopButton, Action::dismiss })
            {
                if (action == Action::stopButton && stop == Stop::never)
                    continue;  // there is no Stop
                SCOPED_TRACE(juce::String(nameOf(action))
                             + (phase == Phase::running ? " while it runs" : " after the result was posted")
                             + (stop == Stop::allowed ? ", a job that stops" : ", a job that cannot stop"));
                HeldJob job;
                bool reached = false, acted = false, stopAskedAtOnce = false;
                juce::MessageManager::callAsync([&] {
                    reached = bringTo(job, phase);
                    acted = reached && act(action);
                    // Escape and the close button have been handled by now
                    // (Stop's click and the quit's dismissal come later).
                    stopAskedAtOnce = job.stopRequested();
                    // An ignored key leaves the job held: let it end.
                    if (phase == Phase::running && stop == Stop::never && action != Action::dismiss)
                        job.release();
                });
                const bool goesOn = JobProgressWindow::run(title, job, stop);
                ASSERT_TRUE(reached);
                ASSERT_TRUE(acted);
                EXPECT_EQ(findWindow(), nullptr);

                const bool quit = action == Action::dismiss;
                EXPECT_EQ(goesOn, ! quit);
                if (quit)
                {
                    EXPECT_TRUE(job.stopRequested());
                    continue;  // the caller goes; the job is destroyed as it stands
                }
                if (action != Action::stopButton)
                    EXPECT_EQ(stopAskedAtOnce, stop == Stop::allowed);
                ASSERT_TRUE(job.isFinished());
                const bool stopped = phase == Phase::running && stop == Stop::allowed;
                EXPECT_EQ(job.getOutcome(), stopped ? JobOutcome::stopped : JobOutcome::done);
                EXPECT_EQ(job.hold->stopSeen.load(), stopped);
            }
}

// A real quit while the window waits: the message loop stops for good, so
// the window ends at once, whether the job can stop or not, whether its
// result was posted or not; the job has been asked to stop and its
// destruction waits for the worker. (In a process of its own: a quit ends
// the message loop of a process for good.)
TEST(JobProgressWindow, AQuitEndsTheWindowAndTheJob)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto stop : { Stop::allowed, Stop::never })
        for (const auto phase : { Phase::running, Phase::posted })
        {
            SCOPED_TRACE(juce::String(phase == Phase::running ? "while it runs" : "after the result was posted")
                         + (stop == Stop::allowed ? ", a job that stops" : ", a job that cannot stop"));
            EXPECT_EXIT(
                {
                    // A wait that never ends fails here rather than at the test's time limit.
                    std::thread([] {
                        std::this_thread::sleep_for(std::chrono::seconds(60));
                        std::_Exit(3);
                    }).detach();
                    int code = 0;
                    {
                        HeldJob job;
                        juce::MessageManager::callAsync([&] {
                            if (! bringTo(job, phase))
                                std::_Exit(4);
                            QuitRequest::dismissModalLoops();
                            juce::JUCEApplicationBase::quit();
                        });
                        if (JobProgressWindow::run(title, job, stop))
                            code = 1;
                        else if (! job.stopRequested())
                            code = 2;
                        else if (findWindow() != nullptr)
                            code = 5;
                    }  // the job goes: its worker ends at the stop
                    std::_Exit(code);
                },
                ::testing::ExitedWithCode(0), "");
        }
}
