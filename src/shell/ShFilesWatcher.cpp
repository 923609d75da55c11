#include "shell/ShFilesWatcher.h"

#include "util/PathText.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

struct TShFilesWatcher::Shared : ShWatcherShared
{
    QString path;             // FPath
    bool pathChanged = false; // the path was set since the thread last looked
    uint32_t filter = 0;
    std::atomic<int> openCount{0};

    static void Run(const std::shared_ptr<Shared> &s);
};

namespace {

using Clock = std::chrono::steady_clock;

int MsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : int(left);
}

} // namespace

void TShFilesWatcher::Shared::Run(const std::shared_ptr<Shared> &s)
{
    const uint32_t mask = ShInotifyMask(s->filter);
    int in = -1;
    int wd = -1;
    QString watched;
    bool burst = false;
    bool limitReported = false;
    Clock::time_point deadline;

    auto reportLimit = [&] {
        if (limitReported) return;
        limitReported = true;
        s->Post([](QObject *owner) {
            auto *w = static_cast<TShFilesWatcher *>(owner);
            if (!w->FStopped && !w->FLimitReported) {
                w->FLimitReported = true;
                Q_EMIT w->watchLimitReached(w);
            }
        });
    };

    // (Re)arms the watch for the current path. The new watch is added before
    // the old one goes, so re-arming the same folder loses no event.
    auto open = [&] {
        burst = false;
        {
            std::lock_guard lock(s->section);
            watched = s->path;
            s->pathChanged = false;
        }
        int newWd = -1;
        if (!watched.isEmpty()) {
            if (in < 0) {
                in = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
                if (in < 0 && ShIsInotifyLimitError(errno)) reportLimit();
            }
            if (in >= 0) {
                newWd = inotify_add_watch(in, EncodeFileName(watched).constData(), mask);
                if (newWd < 0 && ShIsInotifyLimitError(errno)) reportLimit();
                ++s->openCount;
            }
        }
        if (wd >= 0 && wd != newWd) inotify_rm_watch(in, wd);
        wd = newWd;
    };

    open();
    bool failed = false;
    for (;;) {
        pollfd fds[2] = {{s->wakeFd, POLLIN, 0}, {in, POLLIN, 0}};
        const int r = ::poll(fds, in >= 0 ? 2 : 1, burst ? MsUntil(deadline) : -1);
        if (r < 0) {
            if (errno == EINTR) continue;
            failed = true;
            break;
        }
        if (fds[0].revents & POLLIN) {
            ShDrainWake(s->wakeFd);
            bool reopen;
            {
                std::lock_guard lock(s->section);
                if (s->stop) break;
                reopen = s->pathChanged;
            }
            if (reopen) {
                open();
                continue;
            }
        }
        if (in >= 0 && (fds[1].revents & POLLIN)) {
            bool changed = false;
            const bool ok = ShReadInotifyEvents(in, [&](const inotify_event &ev) {
                if (ev.mask & IN_Q_OVERFLOW) {
                    changed = true;
                    return;
                }
                if (wd < 0 || ev.wd != wd) return; // left over from a watch we dropped
                if (ShInotifyEventMatches(s->filter, ev.mask)) changed = true;
                if (ev.mask & IN_IGNORED) wd = -1; // the folder is gone; the kernel dropped the watch
            });
            if (!ok) {
                failed = true;
                break;
            }
            if (changed) {
                burst = true;
                deadline = Clock::now() + std::chrono::milliseconds(QuietMs);
            }
        }
        if (burst && Clock::now() >= deadline) {
            const QString path = watched;
            s->Post([path](QObject *owner) { static_cast<TShFilesWatcher *>(owner)->Deliver(path); });
            // Watch the path again: the folder may have been replaced.
            open();
        }
    }
    if (in >= 0) ::close(in);
    if (failed) {
        s->Post([](QObject *owner) {
            auto *w = static_cast<TShFilesWatcher *>(owner);
            if (!w->FStopped) Q_EMIT w->OnTerminate(w);
        });
    }
}

TShFilesWatcher::TShFilesWatcher(const QString &Path, uint32_t NotifyFilter, QObject *parent)
    : QObject(parent), FNotifyFillter(NotifyFilter), FShared(std::make_shared<Shared>())
{
    FShared->filter = NotifyFilter;
    FShared->Attach(this);
    FShared->path = ShIsDirectory(Path) ? Path : QString();
    FThread = ShStartWatcherThread<Shared>(FShared, &Shared::Run);
}

TShFilesWatcher::~TShFilesWatcher()
{
    FStopped = true;
    ShShutdownWatcherThread(*FShared, FThread);
}

QString TShFilesWatcher::Path() const
{
    std::lock_guard lock(FShared->section);
    return FShared->path;
}

void TShFilesWatcher::SetPath(const QString &Path)
{
    {
        std::lock_guard lock(FShared->section);
        if (Path == FShared->path) return;
    }
    const bool exists = ShIsDirectory(Path); // outside the lock: it touches the disk
    std::lock_guard lock(FShared->section);
    if (Path == FShared->path) return;
    FShared->path = exists ? Path : QString();
    FShared->pathChanged = true;
    FShared->Wake();
}

void TShFilesWatcher::Stop()
{
    if (FStopped) return;
    FStopped = true;
    disconnect(this, &TShFilesWatcher::OnChangeNotify, nullptr, nullptr);
    disconnect(this, &TShFilesWatcher::OnTerminate, nullptr, nullptr);
    disconnect(this, &TShFilesWatcher::watchLimitReached, nullptr, nullptr);
    ShRequestStop(*FShared);
}

int TShFilesWatcher::OpenCount() const
{
    return FShared->openCount;
}

void TShFilesWatcher::Deliver(const QString &path)
{
    // A report about a folder we no longer watch is stale: the owner has
    // already moved on (an empty path would read as "folder vanished").
    if (FStopped || path != Path()) return;
    Q_EMIT OnChangeNotify(this, path);
}
