#include "shell/BackgroundJobs.h"
#include "common/TestWait.h"

#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

TEST(BackgroundJobs, InTimeLateCancelledAndOrphanedJobs)
{
    QObject owner;
    auto jobs = std::make_unique<TBackgroundJobs>(&owner);
    auto held = std::make_shared<std::atomic_bool>(true);
    auto hold = [held](const std::atomic_bool &stop) {
        while (held->load() && !stop.load()) QThread::msleep(2);
    };
    int done = 0;

    // In time: Wait takes it, done never runs.
    auto quick = jobs->Start([](const std::atomic_bool &) {}, [&] { ++done; });
    EXPECT_TRUE(jobs->Wait(quick, 5000));
    EXPECT_TRUE(quick->Handled());
    EXPECT_EQ(jobs->Pending(), 0);

    // Late: done runs once on the owner's thread when it finishes.
    auto late = jobs->Start(hold, [&] { ++done; });
    EXPECT_FALSE(jobs->Wait(late, 10));
    EXPECT_EQ(jobs->Pending(), 1);
    held->store(false);
    ASSERT_TRUE(WaitUntil([&] { return done == 1; }));
    EXPECT_EQ(jobs->Pending(), 0);
    RunEventsFor(50);
    EXPECT_EQ(done, 1);

    // Cancelled: the work is asked to stop, done never runs.
    held->store(true);
    auto cancelled = jobs->Start(hold, [&] { ++done; });
    jobs->Cancel(cancelled);
    EXPECT_EQ(jobs->Pending(), 0);
    ASSERT_TRUE(WaitUntil([&] { return cancelled->Finished(); }));
    RunEventsFor(50);
    EXPECT_EQ(done, 1);

    // The jobs object goes while a job still runs: nothing arrives later.
    jobs->Start(
        [held](const std::atomic_bool &) {
            while (held->load()) QThread::msleep(2);
        },
        [&] { ++done; });
    jobs.reset();
    held->store(false);
    RunEventsFor(100);
    EXPECT_EQ(done, 1);
}
