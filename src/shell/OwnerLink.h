#pragma once
// The one way a worker thread reports to its owner: a call queued to the
// owner's thread, made only while the owner lives.
//
// The owner and its workers share the link (by shared pointer); the owner
// detaches it when it goes. A worker that outlives its owner (one stuck in a
// call on a dead network mount) then posts nothing and touches no freed
// memory. The link also counts the workers started through it, so that the
// owner can wait a little for them when it goes.
//
// Threads: Post, Start and Attached from any thread; Attach, Detach and
// WaitIdle from the owner's thread. Every field is guarded by the link's
// lock.

#include <QObject>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class TOwnerLink : public std::enable_shared_from_this<TOwnerLink>
{
public:
    explicit TOwnerLink(QObject *owner = nullptr) : FOwner(owner) {}
    TOwnerLink(const TOwnerLink &) = delete;
    TOwnerLink &operator=(const TOwnerLink &) = delete;
    virtual ~TOwnerLink() = default;

    void Attach(QObject *owner);
    // After Detach has returned nothing more is queued; calls queued before
    // are dropped with the owner when it is deleted before they run.
    void Detach();
    bool Attached() const;

    // Queues fn to run on the owner's thread with the owner. False, and fn
    // dropped, once the link is detached.
    bool Post(std::function<void(QObject *owner)> fn);
    template <class T, class F> bool PostTo(F fn)
    {
        return Post([fn = std::move(fn)](QObject *owner) { fn(static_cast<T *>(owner)); });
    }

    // Runs work on a thread of its own (on the calling thread when no thread
    // can be had). Whatever the work holds is released before it counts as
    // finished. The link must be held by a shared pointer.
    void Start(std::function<void()> work);
    // True when no worker started by Start runs any more within the time.
    bool WaitIdle(int ms);

private:
    mutable std::mutex FLock;
    std::condition_variable FIdle;
    QObject *FOwner;
    int FRunning = 0;
};

// The link to the application object, for workers that report to the
// user-interface thread itself; detached when the application goes.
std::shared_ptr<TOwnerLink> ApplicationLink();
