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
    class Loop;
};

using Clock = std::chrono::steady_clock;

// The watcher thread: its state and the steps of one round. It lives on the
// thread's stack; other threads see only the shared state.
class TShFilesWatcher::Shared::Loop
{
public:
    explicit Loop(std::shared_ptr<Shared> shared) : s(std::move(shared)), mask(ShInotifyMask(s->filter)) {}

    // Until a stop request or a system failure; the thread's whole life.
    // Without its wake descriptor nothing could reach the thread, not even
    // a stop: it ends at once.
    void Run()
    {
        if (s->wakeFd < 0) return End(false);
        Arm();
        const bool ok = RunRounds();
        End(ok);
    }

private:
    enum class TWake { Events, Rearm, Stop, Failed };

    bool RunRounds();
    TWake Wait(pollfd (&fds)[2]);
    TWake TakeRequests();
    void Arm();
    int AddWatch();
    bool DrainEvents();
    void TakeEvent(const inotify_event &ev);
    void ReportIfQuiet();
    void ReportLimit();
    void End(bool ok);

    const std::shared_ptr<Shared> s;
    const uint32_t mask;
    int in = -1;
    int wd = -1;
    QString watched;
    bool burst = false; // inside a burst of changes, until deadline
    Clock::time_point deadline;
    bool limitReported = false;
    bool changed = false; // of the events being drained
};

void TShFilesWatcher::Shared::Run(const std::shared_ptr<Shared> &s)
{
    Loop(s).Run();
}

bool TShFilesWatcher::Shared::Loop::RunRounds()
{
    for (;;) {
        pollfd fds[2] = {{s->wakeFd, POLLIN, 0}, {in, POLLIN, 0}};
        switch (Wait(fds)) {
        case TWake::Stop: return true;
        case TWake::Failed: return false;
        case TWake::Rearm: Arm(); continue;
        case TWake::Events: break;
        }
        if (in >= 0 && (fds[1].revents & POLLIN) && !DrainEvents()) return false;
        ReportIfQuiet();
    }
}

// Waits for a request, an event or the end of the quiet period, and takes
// the requests. fds[1] is looked at only while the instance is open.
TShFilesWatcher::Shared::Loop::TWake TShFilesWatcher::Shared::Loop::Wait(pollfd (&fds)[2])
{
    for (;;) {
        if (::poll(fds, in >= 0 ? 2 : 1, burst ? ShMsUntil(deadline) : -1) >= 0) break;
        if (errno != EINTR) return TWake::Failed;
    }
    return (fds[0].revents & POLLIN) ? TakeRequests() : TWake::Events;
}

TShFilesWatcher::Shared::Loop::TWake TShFilesWatcher::Shared::Loop::TakeRequests()
{
    ShDrainWake(s->wakeFd);
    std::lock_guard lock(s->section);
    if (s->stop) return TWake::Stop;
    return s->pathChanged ? TWake::Rearm : TWake::Events;
}

// (Re)arms the watch for the current path and ends any burst. The new watch
// is added before the old one goes, so re-arming the same folder loses no
// event.
void TShFilesWatcher::Shared::Loop::Arm()
{
    burst = false;
    {
        std::lock_guard lock(s->section);
        watched = s->path;
        s->pathChanged = false;
    }
    const int newWd = watched.isEmpty() ? -1 : AddWatch();
    if (wd >= 0 && wd != newWd) inotify_rm_watch(in, wd);
    wd = newWd;
}

// A watch on the current path, opening the instance first when needed; -1
// when either fails.
int TShFilesWatcher::Shared::Loop::AddWatch()
{
    if (in < 0) {
        in = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (in < 0) {
            if (ShIsInotifyLimitError(errno)) ReportLimit();
            return -1;
        }
    }
    const int added = inotify_add_watch(in, EncodeFileName(watched).constData(), mask);
    if (added < 0 && ShIsInotifyLimitError(errno)) ReportLimit();
    ++s->openCount;
    return added;
}

// Reads every waiting event; a change starts or prolongs the quiet period.
// False on a read failure.
bool TShFilesWatcher::Shared::Loop::DrainEvents()
{
    changed = false;
    if (!ShReadInotifyEvents(in, [this](const inotify_event &ev) { TakeEvent(ev); })) return false;
    if (changed) {
        burst = true;
        deadline = Clock::now() + std::chrono::milliseconds(QuietMs);
    }
    return true;
}

void TShFilesWatcher::Shared::Loop::TakeEvent(const inotify_event &ev)
{
    if (ev.mask & IN_Q_OVERFLOW) {
        changed = true;
        return;
    }
    if (wd < 0 || ev.wd != wd) return; // left over from a watch we dropped
    if (ShInotifyEventMatches(s->filter, ev.mask)) changed = true;
    if (ev.mask & IN_IGNORED) wd = -1; // the folder is gone; the kernel dropped the watch
}

// At the end of a quiet period: reports the burst and watches the path
// again, as the folder may have been replaced.
void TShFilesWatcher::Shared::Loop::ReportIfQuiet()
{
    if (!burst || Clock::now() < deadline) return;
    s->PostTo<TShFilesWatcher>([path = watched](TShFilesWatcher *w) { w->Deliver(path); });
    Arm();
}

void TShFilesWatcher::Shared::Loop::ReportLimit()
{
    if (limitReported) return;
    limitReported = true;
    s->PostTo<TShFilesWatcher>([](TShFilesWatcher *w) { w->DeliverLimit(); });
}

void TShFilesWatcher::Shared::Loop::End(bool ok)
{
    if (in >= 0) ::close(in);
    in = -1;
    if (!ok) s->PostTo<TShFilesWatcher>([](TShFilesWatcher *w) { w->DeliverTerminate(); });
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

void TShFilesWatcher::DeliverLimit()
{
    if (FStopped || FLimitReported) return;
    FLimitReported = true;
    Q_EMIT watchLimitReached(this);
}

void TShFilesWatcher::DeliverTerminate()
{
    if (!FStopped) Q_EMIT OnTerminate(this);
}
