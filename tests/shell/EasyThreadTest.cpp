/*
 * Tests TEasyThread, which runs a function or member function on its own thread. The destructor
 * raises Terminated and then waits for the procedure to end. Synchronize runs a call on the
 * application thread, even while that thread is blocked in WaitFor or in the destructor. Detach
 * lets the procedure outlive its wrapper.
 */
#include "shell/EasyThread.h"
#include "common/TestWait.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>

namespace {

struct Worker
{
    std::atomic<bool> ran{false};
    QThread *thread = nullptr;
    // Records the thread that ran the procedure, for comparison with the application thread.
    void ThreadProcedure()
    {
        thread = QThread::currentThread();
        ran = true;
    }
};

} // namespace

TEST(EasyThread, RunsFunctionAndMethodOnAnotherThread)
{
    std::atomic<int> count{0};
    {
        TEasyThread t([&] { ++count; });
        t.WaitFor();
        EXPECT_TRUE(t.Finished());
        EXPECT_EQ(count, 1);
        t.WaitFor(); // waiting twice is harmless
    }
    Worker w;
    TEasyThread t(&w, &Worker::ThreadProcedure);
    t.WaitFor();
    EXPECT_TRUE(w.ran);
    EXPECT_NE(w.thread, QCoreApplication::instance()->thread());
}

TEST(EasyThread, DestructorTerminatesAndWaits)
{
    std::atomic<bool> ready{false}, started{false}, ended{false};
    {
        // The procedure starts before make_unique returns into t. It spins on ready so that it
        // never reads t before t is set.
        std::unique_ptr<TEasyThread> t;
        t = std::make_unique<TEasyThread>([&] {
            while (!ready) QThread::msleep(1);
            started = true;
            while (!t->Terminated()) QThread::msleep(1);
            ended = true;
        });
        ready = true;
        ASSERT_TRUE(WaitUntil([&] { return started.load(); }));
        // WaitFor with a timeout returns false while the procedure is still running.
        EXPECT_FALSE(t->WaitFor(std::chrono::milliseconds(50)));
        EXPECT_FALSE(t->Finished());
    }
    EXPECT_TRUE(ended);
}

TEST(EasyThread, ExceptionsInTheProcedureAreSwallowed)
{
    TEasyThread t([] { throw std::runtime_error("boom"); });
    t.WaitFor();
    EXPECT_TRUE(t.Finished());
}

TEST(EasyThread, SynchronizeRunsOnInterfaceThreadThroughEventLoop)
{
    QThread *ranOn = nullptr;
    std::atomic<bool> after{false};
    std::unique_ptr<TEasyThread> t;
    std::atomic<bool> ready{false};
    t = std::make_unique<TEasyThread>([&] {
        while (!ready) QThread::msleep(1);
        // Blocks the worker until the application thread has run the call. Meanwhile the
        // application thread is inside WaitUntil.
        t->Synchronize([&] { ranOn = QThread::currentThread(); });
        after = true;
    });
    ready = true;
    ASSERT_TRUE(WaitUntil([&] { return after.load(); }));
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
    t->WaitFor();
}

TEST(EasyThread, WaitForOnInterfaceThreadServesSynchronize)
{
    // The interface thread waits without running its event loop while the
    // worker asks for several synchronized calls: no deadlock.
    int calls = 0;
    std::unique_ptr<TEasyThread> t;
    std::atomic<bool> ready{false};
    t = std::make_unique<TEasyThread>([&] {
        while (!ready) QThread::msleep(1);
        for (int i = 0; i < 5; ++i)
            t->Synchronize([&] {
                EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
                ++calls;
            });
    });
    ready = true;
    t->WaitFor();
    EXPECT_EQ(calls, 5);
    // The queued copies left behind must not run the calls a second time.
    RunEventsFor(50);
    EXPECT_EQ(calls, 5);
}

TEST(EasyThread, DestructorServesSynchronizeToo)
{
    std::atomic<bool> ready{false};
    bool ran = false;
    {
        // self is set only after construction, so the ready gate keeps the procedure from calling
        // through it too early.
        TEasyThread *self = nullptr;
        auto t = std::make_unique<TEasyThread>([&] {
            while (!ready) QThread::msleep(1);
            self->Synchronize([&] { ran = true; });
        });
        self = t.get();
        ready = true;
        t.reset(); // the wrapper stays alive until the destructor returns
    }
    EXPECT_TRUE(ran);
}

TEST(EasyThread, DetachedThreadFinishesAfterTheWrapperIsGone)
{
    // Shared pointers are captured by value, so the detached procedure keeps its flags alive after
    // this stack frame's locals are gone.
    auto gate = std::make_shared<std::atomic<bool>>(false);
    auto done = std::make_shared<std::atomic<bool>>(false);
    {
        TEasyThread t([gate, done] {
            while (!*gate) QThread::msleep(1);
            *done = true;
        });
        // The wrapper is destroyed at the end of the block while the procedure is still held by
        // the gate, so it must not wait.
        t.Detach();
    }
    *gate = true;
    EXPECT_TRUE(WaitUntil([&] { return done->load(); }));
}
