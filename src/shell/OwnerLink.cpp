/*
 * Lets worker threads queue calls to an owner QObject that may go away. Post runs a function on
 * the owner's thread only while an owner is attached. Start runs work on detached threads and
 * counts them, so that WaitIdle can wait for them to finish. ApplicationLink keeps one link for
 * the whole process, attached to the current application object.
 */
#include "shell/OwnerLink.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>
#include <system_error>
#include <thread>

void TOwnerLink::Attach(QObject *owner)
{
    std::lock_guard guard(FLock);
    FOwner = owner;
}

void TOwnerLink::Detach()
{
    std::lock_guard guard(FLock);
    FOwner = nullptr;
}

bool TOwnerLink::Attached() const
{
    std::lock_guard guard(FLock);
    return FOwner != nullptr;
}

bool TOwnerLink::Post(std::function<void(QObject *)> fn)
{
    // The lock is held while queueing, so a Detach cannot come between the check and the call.
    std::lock_guard guard(FLock);
    if (!FOwner) return false;
    QObject *target = FOwner;
    // An owner deleted before the call runs takes its queued calls along.
    QMetaObject::invokeMethod(
        target, [target, fn = std::move(fn)] { fn(target); }, Qt::QueuedConnection);
    return true;
}

void TOwnerLink::Start(std::function<void()> work)
{
    {
        std::lock_guard guard(FLock);
        // Counted before the thread exists, so a WaitIdle right after Start already waits for it.
        ++FRunning;
    }
    auto task = std::make_shared<std::function<void()>>(std::move(work));
    // The thread holds a reference to the link itself, so the link lives until the work ends.
    auto body = [self = shared_from_this(), task] {
        (*task)();
        *task = nullptr;
        {
            std::lock_guard guard(self->FLock);
            --self->FRunning;
        }
        self->FIdle.notify_all();
    };
    try {
        std::thread(body).detach();
    } catch (const std::system_error &) {
        // When no thread can be made, the work runs on the caller's thread.
        body();
    }
}

bool TOwnerLink::WaitIdle(int ms)
{
    std::unique_lock guard(FLock);
    // True once nothing runs, false on timeout.
    return FIdle.wait_for(guard, std::chrono::milliseconds(ms), [this] { return FRunning == 0; });
}

std::shared_ptr<TOwnerLink> ApplicationLink()
{
    static std::mutex lock;
    static std::shared_ptr<TOwnerLink> link;
    static QCoreApplication *attached = nullptr;
    QCoreApplication *app = QCoreApplication::instance();
    std::lock_guard guard(lock);
    if (!link) link = std::make_shared<TOwnerLink>();
    if (app && app != attached) {
        // A new application object (tests make one after another).
        attached = app;
        link->Attach(app);
        QObject::connect(app, &QObject::destroyed, [l = link, app] {
            std::lock_guard guard(lock);
            l->Detach();
            // The attached pointer is cleared only when it still names this application.
            if (attached == app) attached = nullptr;
        });
    }
    return link;
}
