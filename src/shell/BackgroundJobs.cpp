#include "shell/BackgroundJobs.h"

#include <QPointer>

#include <chrono>
#include <system_error>
#include <thread>
#include <vector>

struct TBackgroundJobs::TShared
{
    std::mutex lock;
    std::condition_variable finished;
    QObject *owner = nullptr;                 // guarded by lock; null once the jobs object went
    TBackgroundJobs *jobs = nullptr;          // guarded by lock; the same
    std::vector<std::weak_ptr<TJob>> running; // guarded by lock
};

TBackgroundJobs::TBackgroundJobs(QObject *owner) : FShared(std::make_shared<TShared>())
{
    FShared->owner = owner;
    FShared->jobs = this;
}

TBackgroundJobs::~TBackgroundJobs()
{
    std::unique_lock guard(FShared->lock);
    FShared->owner = nullptr;
    FShared->jobs = nullptr;
    for (const auto &weak : FShared->running)
        if (PJob job = weak.lock()) job->FStop = true;
    FShared->finished.wait_for(guard, std::chrono::milliseconds(WaitOnDestroyMs), [this] {
        for (const auto &weak : FShared->running)
            if (PJob job = weak.lock(); job && !job->FFinished.load()) return false;
        return true;
    });
}

TBackgroundJobs::PJob TBackgroundJobs::Start(std::function<void(const std::atomic_bool &)> work,
                                             std::function<void()> done)
{
    auto job = std::make_shared<TJob>();
    job->FWork = std::move(work);
    job->FDone = std::move(done);
    ++FPending;
    {
        std::lock_guard guard(FShared->lock);
        std::erase_if(FShared->running, [](const std::weak_ptr<TJob> &w) { return w.expired(); });
        FShared->running.push_back(job);
    }
    auto body = [shared = FShared, job] {
        job->FWork(job->FStop);
        job->FWork = nullptr; // what the work held goes before it counts as finished
        std::lock_guard guard(shared->lock);
        job->FFinished = true;
        shared->finished.notify_all();
        if (QObject *owner = shared->owner) {
            // An owner deleted before the call runs takes its queued calls along.
            QMetaObject::invokeMethod(
                owner,
                [job, shared] {
                    TBackgroundJobs *jobs;
                    {
                        std::lock_guard guard(shared->lock);
                        jobs = shared->jobs;
                    }
                    if (!jobs || job->FHandled) return;
                    auto done = std::move(job->FDone);
                    jobs->Handled(job);
                    if (done) done();
                },
                Qt::QueuedConnection);
        }
    };
    try {
        std::thread(body).detach();
    } catch (const std::system_error &) {
        body();
    }
    return job;
}

bool TBackgroundJobs::Wait(const PJob &job, int ms)
{
    if (!job || job->FHandled) return job && job->FFinished;
    std::unique_lock guard(FShared->lock);
    if (!FShared->finished.wait_for(guard, std::chrono::milliseconds(ms), [&]() -> bool { return job->FFinished; }))
        return false;
    guard.unlock();
    Handled(job);
    return true;
}

void TBackgroundJobs::Cancel(const PJob &job)
{
    if (!job || job->FHandled) return;
    job->FStop = true;
    Handled(job);
}

void TBackgroundJobs::Handled(const PJob &job)
{
    job->FHandled = true;
    job->FDone = nullptr;
    --FPending;
}
