#include "shell/BackgroundJobs.h"

#include "shell/OwnerLink.h"

#include <chrono>
#include <vector>

// The jobs' way back to the owner; its lock and condition are for the jobs'
// state, the link keeps its own.
struct TBackgroundJobs::TShared : TOwnerLink
{
    std::mutex lock;
    std::condition_variable finished;
    TBackgroundJobs *jobs = nullptr;          // guarded by lock; null once the jobs object went
    std::vector<std::weak_ptr<TJob>> running; // guarded by lock

    // On the owner's thread: runs done unless the job was handled meanwhile
    // or the jobs object went.
    void Deliver(const PJob &job);
};

void TBackgroundJobs::TShared::Deliver(const PJob &job)
{
    TBackgroundJobs *owner;
    {
        std::lock_guard guard(lock);
        owner = jobs;
    }
    if (!owner || job->FHandled) return;
    auto done = std::move(job->FDone);
    owner->Handled(job);
    if (done) done();
}

TBackgroundJobs::TBackgroundJobs(QObject *owner) : FShared(std::make_shared<TShared>())
{
    FShared->Attach(owner);
    FShared->jobs = this;
}

TBackgroundJobs::~TBackgroundJobs()
{
    // After Detach no done call is queued; those queued before find jobs
    // null.
    FShared->Detach();
    {
        std::lock_guard guard(FShared->lock);
        FShared->jobs = nullptr;
        for (const auto &weak : FShared->running)
            if (PJob job = weak.lock()) job->FStop = true;
    }
    FShared->WaitIdle(WaitOnDestroyMs);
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
    FShared->Start([shared = FShared, job] {
        job->FWork(job->FStop);
        job->FWork = nullptr; // what the work held goes before it counts as finished
        {
            std::lock_guard guard(shared->lock);
            job->FFinished = true;
            shared->finished.notify_all();
        }
        shared->Post([shared, job](QObject *) { shared->Deliver(job); });
    });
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
