#include <thread>

#include <gtest/gtest.h>

#include "support/HeldJob.h"
#include "support/MessagePump.h"

namespace
{
// What reached the job's callbacks, kept apart from the job so that a
// callback after the job's destruction is seen, not undefined.
struct Calls
{
    juce::StringArray statuses;
    int finished = 0;
    bool elsewhere = false;  // a callback off the message thread

    void watch(WorkerJob& job)
    {
        const auto messageThread = std::this_thread::get_id();
        job.onStatus = [this, messageThread](const juce::String& s) {
            statuses.add(s);
            elsewhere = elsewhere || std::this_thread::get_id() != messageThread;
        };
        job.onFinished = [this, messageThread] {
            ++finished;
            elsewhere = elsewhere || std::this_thread::get_id() != messageThread;
        };
    }
};

enum class Phase { beforeStart, running, posted };

const char* nameOf(Phase p)
{
    return p == Phase::beforeStart ? "before the start" : p == Phase::running ? "while it runs" : "result posted";
}

// Brings a started job to the phase: held at its hold, or with its result
// posted and not yet received (no message has run since the start).
void bringTo(HeldJob& job, Phase phase)
{
    if (phase == Phase::beforeStart)
        return;
    ASSERT_TRUE(job.start());
    ASSERT_TRUE(job.waitUntilHeld());
    if (phase == Phase::posted)
    {
        job.release();
        ASSERT_TRUE(job.waitUntilPosted());
    }
}
}

// The work runs on its own thread; the first status is set at the start,
// the work's lines and the result arrive on the message thread, in order,
// the bar is read from any thread.
TEST(WorkerJob, ReportsItsLinesAndResultOnTheMessageThread)
{
    HeldJob job;
    Calls calls;
    calls.watch(job);
    EXPECT_FALSE(job.isRunning());
    ASSERT_TRUE(job.start());
    EXPECT_TRUE(job.isRunning());
    EXPECT_EQ(job.getStatus(), "Waiting");
    ASSERT_TRUE(job.waitUntilHeld());
    EXPECT_DOUBLE_EQ(job.getProgress(), 0.5);
    EXPECT_TRUE(job.isWorking());
    EXPECT_FALSE(job.start());  // running already
    ASSERT_TRUE(MessagePump::until([&] { return calls.statuses.size() == 2; }));
    EXPECT_EQ(job.getStatus(), HeldJob::heldText);

    job.release();
    ASSERT_TRUE(MessagePump::until([&] { return job.isFinished(); }));
    EXPECT_FALSE(job.isRunning());
    EXPECT_TRUE(job.succeeded());
    EXPECT_EQ(job.getOutcome(), JobOutcome::done);
    EXPECT_EQ(calls.statuses, juce::StringArray({ "Waiting", HeldJob::heldText, HeldJob::doneText }));
    EXPECT_EQ(calls.finished, 1);
    EXPECT_FALSE(calls.elsewhere);
    EXPECT_DOUBLE_EQ(job.getProgress(), 1.0);
    EXPECT_FALSE(job.start());  // a job that runs once has run
}

// A stop or the job's destruction at each phase of a job: before the start,
// while the work runs (held at a known point), and after the work has
// posted its result but before the job has received it. A destroyed job
// never waits for the message thread and no callback reaches it afterwards;
// a stop after the work is done leaves its result as it is.
TEST(WorkerJob, StopOrDestroyAtEachPhase)
{
    for (const auto phase : { Phase::beforeStart, Phase::running, Phase::posted })
        for (const bool destroy : { false, true })
        {
            SCOPED_TRACE(juce::String(destroy ? "destroyed " : "stopped ") + nameOf(phase));
            Calls calls;
            auto job = std::make_unique<HeldJob>();
            const auto hold = job->hold;
            const auto forwarded = job->forwardedStops;
            calls.watch(*job);
            bringTo(*job, phase);
            const auto statusesBefore = calls.statuses.size();

            if (destroy)
            {
                job.reset();  // returns: the worker sees the stop at its hold
                EXPECT_TRUE(MessagePump::drain());
                EXPECT_EQ(calls.statuses.size(), statusesBefore);  // the lines on their way find no job
                EXPECT_EQ(calls.finished, 0);
                EXPECT_EQ(hold->runs.load(), phase == Phase::beforeStart ? 0 : 1);
                EXPECT_EQ(hold->stopSeen.load(), phase == Phase::running);
                EXPECT_EQ(forwarded->load(), 1);
                continue;
            }

            job->requestStop();
            EXPECT_EQ(forwarded->load(), 1);
            if (phase == Phase::beforeStart)
                ASSERT_TRUE(job->start());  // the work begins stopped
            ASSERT_TRUE(MessagePump::until([&] { return job->isFinished(); }));
            EXPECT_EQ(calls.finished, 1);
            EXPECT_EQ(job->getOutcome(), phase == Phase::posted ? JobOutcome::done : JobOutcome::stopped);
            EXPECT_EQ(calls.statuses[calls.statuses.size() - 1], phase == Phase::posted ? HeldJob::doneText : HeldJob::heldText);
            EXPECT_FALSE(calls.elsewhere);
        }
}

// onFinished may end the job: nothing of it is touched afterwards (the
// sanitizer runs would see it).
TEST(WorkerJob, OnFinishedMayDeleteTheJob)
{
    auto job = std::make_unique<HeldJob>();
    bool told = false;
    job->onFinished = [&] {
        told = true;
        job.reset();
    };
    ASSERT_TRUE(job->start());
    ASSERT_TRUE(job->waitUntilHeld());
    job->release();
    ASSERT_TRUE(MessagePump::until([&] { return job == nullptr; }));
    EXPECT_TRUE(told);
}

// A job that runs again (the burn after a failed write): not while it runs
// or before its result has arrived; each run starts unstopped, while a
// stop asked for before the first start holds.
TEST(WorkerJob, AJobThatRunsAgainStartsEachRunAfresh)
{
    HeldJob job(true);
    Calls calls;
    calls.watch(job);
    job.requestStop();
    ASSERT_TRUE(job.start());
    ASSERT_TRUE(MessagePump::until([&] { return job.isFinished(); }));
    EXPECT_EQ(job.getOutcome(), JobOutcome::stopped);

    ASSERT_TRUE(job.start());
    EXPECT_FALSE(job.isFinished());
    EXPECT_EQ(job.getStatus(), "Waiting");
    ASSERT_TRUE(job.waitUntilHeld());
    EXPECT_FALSE(job.stopRequested());
    job.release();
    ASSERT_TRUE(job.waitUntilPosted());
    EXPECT_FALSE(job.start());  // its result is on its way
    ASSERT_TRUE(MessagePump::until([&] { return job.isFinished(); }));
    EXPECT_EQ(job.getOutcome(), JobOutcome::done);
    EXPECT_EQ(job.hold->runs.load(), 2);
    EXPECT_EQ(calls.finished, 2);
}
