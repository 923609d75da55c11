#pragma once
// Short jobs that may touch a slow disk, each on a thread of its own, for an
// owner on the user-interface thread that must never wait on them for long.
//
// The owner starts a job and may give it a little time (Wait): when it
// finishes in time, the owner uses the result at once, as if the call had
// been synchronous; otherwise the job's done callback runs later on the
// owner's thread (posted through the jobs' TOwnerLink). A job stuck on a
// dead mount holds only its own thread.
//
// Threads: every method is for the owner's thread. The work runs on the
// job's thread and must not touch the owner; done runs on the owner's thread
// at most once, never after the job was cancelled or handled by Wait, and
// never after the TBackgroundJobs object is gone.

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class TBackgroundJobs
{
public:
    class TJob
    {
    public:
        // True once the work has returned (any thread).
        bool Finished() const { return FFinished; }
        // True once the owner took the result (Wait or done) or cancelled it.
        bool Handled() const { return FHandled; }
        const std::atomic_bool &StopFlag() const { return FStop; }

    private:
        friend class TBackgroundJobs;
        std::function<void(const std::atomic_bool &stop)> FWork;
        std::function<void()> FDone;
        std::atomic_bool FStop{false};
        std::atomic_bool FFinished{false};
        bool FHandled = false; // owner's thread only
    };
    using PJob = std::shared_ptr<TJob>;

    // owner: the object whose thread runs the done callbacks.
    explicit TBackgroundJobs(QObject *owner);
    // Cancels every job, waits at most WaitOnDestroyMs for them, and lets
    // the rest go.
    ~TBackgroundJobs();
    TBackgroundJobs(const TBackgroundJobs &) = delete;
    TBackgroundJobs &operator=(const TBackgroundJobs &) = delete;

    static constexpr int WaitOnDestroyMs = 200;

    // Starts work on a thread of its own (on this thread when none can be
    // had). done runs later unless Wait handles the job first.
    PJob Start(std::function<void(const std::atomic_bool &stop)> work, std::function<void()> done);
    // Waits at most ms for the job. True when it finished: the job then
    // counts as handled and done will not run.
    bool Wait(const PJob &job, int ms);
    // Asks the work to stop and drops its done callback.
    void Cancel(const PJob &job);
    // Jobs started and not yet handled or cancelled.
    int Pending() const { return FPending; }

    struct TShared;

private:
    void Handled(const PJob &job);

    std::shared_ptr<TShared> FShared;
    int FPending = 0;
};
