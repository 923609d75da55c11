#include "shell/EasyThread.h"

#include "shell/OwnerLink.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// One Synchronize call. Whoever claims it first (the event loop or a
// WaitFor on the user-interface thread) runs it; the worker waits for done.
struct SyncRequest
{
    TEasyThread::TThreadSync method;
    std::atomic<bool> claimed{false};
};

} // namespace

struct TEasyThread::State
{
    std::mutex mutex;
    std::condition_variable cv;
    std::atomic<bool> terminated{false};
    bool finished = false;                // guarded by mutex
    std::shared_ptr<SyncRequest> pending; // guarded by mutex
    std::thread thread;
    std::mutex joinMutex;
    std::thread::id workerId;
    bool detached = false;

    void finishSync(const std::shared_ptr<SyncRequest> &request)
    {
        std::lock_guard lock(mutex);
        if (pending == request) {
            pending.reset();
        }
        cv.notify_all();
    }

    // Claims and runs the pending request, if any. True when one was run.
    bool serveOne(std::unique_lock<std::mutex> &lock)
    {
        std::shared_ptr<SyncRequest> request = pending;
        if (!request || request->claimed.exchange(true)) return false;
        lock.unlock();
        try {
            request->method();
        } catch (...) {}
        finishSync(request);
        lock.lock();
        return true;
    }
};

namespace {

// Posted to the application object. If the event is dropped unrun (the
// application is going away), the destructor releases the waiting worker.
class SyncPoster
{
public:
    SyncPoster(std::shared_ptr<TEasyThread::State> state, std::shared_ptr<SyncRequest> request)
        : m_state(std::move(state)), m_request(std::move(request))
    {}
    SyncPoster(SyncPoster &&other) noexcept = default;
    SyncPoster(const SyncPoster &) = delete;
    ~SyncPoster()
    {
        if (m_request && !m_request->claimed.exchange(true)) m_state->finishSync(m_request);
    }
    void operator()()
    {
        if (!m_request || m_request->claimed.exchange(true)) return;
        try {
            m_request->method();
        } catch (...) {}
        m_state->finishSync(m_request);
    }

private:
    std::shared_ptr<TEasyThread::State> m_state;
    std::shared_ptr<SyncRequest> m_request;
};

bool OnUiThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

TEasyThread::TEasyThread(TThreadProc proc) : FState(std::make_shared<State>())
{
    std::shared_ptr<State> state = FState;
    std::lock_guard lock(state->mutex);
    state->thread = std::thread([state, proc = std::move(proc)] {
        try {
            if (proc) proc();
        } catch (...) {}
        std::lock_guard lock(state->mutex);
        state->finished = true;
        state->cv.notify_all();
    });
    state->workerId = state->thread.get_id();
}

TEasyThread::~TEasyThread()
{
    if (!FState || FState->detached) return;
    Terminate();
    if (std::this_thread::get_id() == FState->workerId) {
        // Deleted by its own procedure: it cannot wait for itself.
        FState->detached = true;
        FState->thread.detach();
        return;
    }
    WaitFor();
}

void TEasyThread::Terminate()
{
    FState->terminated = true;
}

bool TEasyThread::Terminated() const
{
    return FState->terminated;
}

bool TEasyThread::Finished() const
{
    std::lock_guard lock(FState->mutex);
    return FState->finished;
}

void TEasyThread::WaitFor()
{
    WaitFor(std::chrono::milliseconds::max());
}

bool TEasyThread::WaitFor(std::chrono::milliseconds timeout)
{
    State &s = *FState;
    if (s.detached || std::this_thread::get_id() == s.workerId) return false;
    const bool serve = OnUiThread();
    const bool forever = timeout == std::chrono::milliseconds::max();
    const auto deadline =
        forever ? std::chrono::steady_clock::time_point::max() : std::chrono::steady_clock::now() + timeout;
    {
        std::unique_lock lock(s.mutex);
        while (!s.finished) {
            if (serve && s.serveOne(lock)) continue;
            if (forever) s.cv.wait(lock);
            else if (s.cv.wait_until(lock, deadline) == std::cv_status::timeout && !s.finished) return false;
        }
    }
    std::lock_guard joinLock(s.joinMutex);
    if (s.thread.joinable()) {
        try {
            s.thread.join();
        } catch (...) {}
    }
    return true;
}

void TEasyThread::Synchronize(const TThreadSync &method)
{
    if (!method) return;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        method();
        return;
    }
    auto request = std::make_shared<SyncRequest>();
    request->method = method;
    std::unique_lock lock(FState->mutex);
    FState->pending = request;
    FState->cv.notify_all(); // a WaitFor on the interface thread serves it
    lock.unlock();
    // The poster releases the worker when the call is dropped unrun (the
    // application went away): so it is shared, and dropped with the call.
    auto poster = std::make_shared<SyncPoster>(FState, request);
    ApplicationLink()->Post([poster](QObject *) { (*poster)(); });
    lock.lock();
    FState->cv.wait(lock, [&] { return FState->pending != request; });
}

void TEasyThread::Detach()
{
    if (FState->detached) return;
    FState->detached = true;
    std::lock_guard joinLock(FState->joinMutex);
    if (FState->thread.joinable()) FState->thread.detach();
}
