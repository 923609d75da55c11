#include "shell/ShDirWatcher.h"

#include "util/PathText.h"

#include <QMetaMethod>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

struct TShDirWatcher::Shared : ShWatcherShared
{
    // Guarded by section:
    QStringList folders;         // FFolderList
    bool changeing = false;      // FChangeing
    bool listChanged = false;    // FChangeHandle
    bool delayRequested = false; // FDeleyHandle
    TShDelayData delayData;      // FData
    // Set before the thread starts:
    uint32_t filter = 0;
    std::atomic<int> openCount{0};

    static void Run(const std::shared_ptr<Shared> &s);
    class Loop;
};

namespace {

using Clock = std::chrono::steady_clock;

QString WithSlash(const QString &path)
{
    return path.endsWith(u'/') ? path : path + u'/';
}

QStringList NormalizedFolders(const QStringList &folders)
{
    QStringList result;
    for (const QString &f : folders) {
        if (ShIsDirectory(f)) result << WithSlash(f);
    }
    // Plain code-unit order: folder names differing only in case are
    // different folders here.
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

} // namespace

// The watcher thread: its state and the steps of one round. It lives on the
// thread's stack; other threads see only the shared state.
class TShDirWatcher::Shared::Loop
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
    enum class TWake { Events, Stop, Failed };

    bool RunRounds();
    TWake Wait(pollfd (&fds)[2]);
    int Timeout() const;
    bool TakeRequests();
    void Arm();
    QStringList TakeList();
    void DropUnlisted(const QStringList &list);
    bool OpenInstance(const QStringList &list);
    void AddWatches(const QStringList &list);
    std::map<QString, int>::iterator DropWatch(std::map<QString, int>::iterator it);
    void Forget(const QStringList &folders);
    bool DrainEvents();
    void TakeEvent(const inotify_event &ev);
    void StartQuietPeriod();
    void ReportIfQuiet(Clock::time_point now);
    void DeliverDelayIfDue(Clock::time_point now);
    void ReportLimit();
    void End(bool ok);

    const std::shared_ptr<Shared> s;
    const uint32_t mask;
    int in = -1;
    std::map<QString, int> watchOf; // folder -> watch
    std::map<int, int> users;       // watch -> folders using it (one folder may be reached by two paths)
    bool limitReported = false;
    bool burst = false; // inside a burst of changes, until burstEnd
    Clock::time_point burstEnd;
    bool delayPending = false; // a delayed event is due at delayEnd
    Clock::time_point delayEnd;
    // Of the events being drained:
    bool changed = false;
    QStringList gone;
};

void TShDirWatcher::Shared::Run(const std::shared_ptr<Shared> &s)
{
    Loop(s).Run();
}

bool TShDirWatcher::Shared::Loop::RunRounds()
{
    for (;;) {
        pollfd fds[2] = {{s->wakeFd, POLLIN, 0}, {in, POLLIN, 0}};
        switch (Wait(fds)) {
        case TWake::Stop: return true;
        case TWake::Failed: return false;
        case TWake::Events: break;
        }
        if (in >= 0 && (fds[1].revents & POLLIN) && !DrainEvents()) return false;
        const auto now = Clock::now();
        ReportIfQuiet(now);
        DeliverDelayIfDue(now);
    }
}

// Waits for a request, an event or the end of a quiet period, and takes the
// requests. fds[1] is looked at only while the instance is open.
TShDirWatcher::Shared::Loop::TWake TShDirWatcher::Shared::Loop::Wait(pollfd (&fds)[2])
{
    for (;;) {
        if (::poll(fds, in >= 0 ? 2 : 1, Timeout()) >= 0) break;
        if (errno != EINTR) return TWake::Failed;
    }
    if ((fds[0].revents & POLLIN) && !TakeRequests()) return TWake::Stop;
    return TWake::Events;
}

int TShDirWatcher::Shared::Loop::Timeout() const
{
    int timeout = -1;
    if (burst) timeout = ShMsUntil(burstEnd);
    if (delayPending) timeout = timeout < 0 ? ShMsUntil(delayEnd) : std::min(timeout, ShMsUntil(delayEnd));
    return timeout;
}

// False on a stop request. A delayed event restarts its second; a new list
// is armed at once.
bool TShDirWatcher::Shared::Loop::TakeRequests()
{
    ShDrainWake(s->wakeFd);
    bool listChanged;
    {
        std::lock_guard lock(s->section);
        if (s->stop) return false;
        listChanged = s->listChanged;
        if (s->delayRequested) {
            s->delayRequested = false;
            delayPending = true;
            delayEnd = Clock::now() + std::chrono::milliseconds(DelayMs);
        }
    }
    if (listChanged) Arm();
    return true;
}

// Brings the watches in line with the list: only folders that left the list
// lose their watch and only new ones get one. Folders that cannot be watched
// leave the list.
void TShDirWatcher::Shared::Loop::Arm()
{
    const QStringList list = TakeList();
    DropUnlisted(list);
    if (!OpenInstance(list)) {
        Forget(list);
        return;
    }
    AddWatches(list);
}

QStringList TShDirWatcher::Shared::Loop::TakeList()
{
    std::lock_guard lock(s->section);
    s->listChanged = false;
    return s->folders;
}

void TShDirWatcher::Shared::Loop::DropUnlisted(const QStringList &list)
{
    for (auto it = watchOf.begin(); it != watchOf.end();) {
        if (list.contains(it->first)) ++it;
        else it = DropWatch(it);
    }
}

// True when the instance is open, or not needed for an empty list.
bool TShDirWatcher::Shared::Loop::OpenInstance(const QStringList &list)
{
    if (in >= 0 || list.isEmpty()) return true;
    in = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (in >= 0) return true;
    if (ShIsInotifyLimitError(errno)) ReportLimit();
    return false;
}

void TShDirWatcher::Shared::Loop::AddWatches(const QStringList &list)
{
    QStringList failed;
    for (const QString &folder : list) {
        if (watchOf.count(folder)) continue;
        const int wd = inotify_add_watch(in, EncodeFileName(folder).constData(), mask);
        ++s->openCount;
        if (wd < 0) {
            if (ShIsInotifyLimitError(errno)) ReportLimit();
            failed << folder;
            continue;
        }
        watchOf[folder] = wd;
        ++users[wd];
    }
    Forget(failed);
}

std::map<QString, int>::iterator TShDirWatcher::Shared::Loop::DropWatch(std::map<QString, int>::iterator it)
{
    const int wd = it->second;
    if (--users[wd] == 0) {
        users.erase(wd);
        inotify_rm_watch(in, wd);
    }
    return watchOf.erase(it);
}

void TShDirWatcher::Shared::Loop::Forget(const QStringList &folders)
{
    if (folders.isEmpty()) return;
    std::lock_guard lock(s->section);
    for (const QString &f : folders) s->folders.removeOne(f);
}

// Reads every waiting event; a change starts or prolongs the quiet period.
// False on a read failure.
bool TShDirWatcher::Shared::Loop::DrainEvents()
{
    changed = false;
    gone.clear();
    if (!ShReadInotifyEvents(in, [this](const inotify_event &ev) { TakeEvent(ev); })) return false;
    Forget(gone);
    if (changed) StartQuietPeriod();
    return true;
}

void TShDirWatcher::Shared::Loop::TakeEvent(const inotify_event &ev)
{
    if (ev.mask & IN_Q_OVERFLOW) {
        changed = true;
        return;
    }
    if (!users.count(ev.wd)) return; // left over from a watch we dropped
    if (ShInotifyEventMatches(s->filter, ev.mask)) changed = true;
    if (!(ev.mask & IN_IGNORED)) return;
    // The folder is gone: the kernel dropped its watch.
    users.erase(ev.wd);
    for (auto it = watchOf.begin(); it != watchOf.end();) {
        if (it->second == ev.wd) {
            gone << it->first;
            it = watchOf.erase(it);
        } else {
            ++it;
        }
    }
}

void TShDirWatcher::Shared::Loop::StartQuietPeriod()
{
    if (!burst) {
        std::lock_guard lock(s->section);
        s->changeing = true;
    }
    burst = true;
    burstEnd = Clock::now() + std::chrono::milliseconds(QuietMs);
}

void TShDirWatcher::Shared::Loop::ReportIfQuiet(Clock::time_point now)
{
    if (!burst || now < burstEnd) return;
    burst = false;
    {
        std::lock_guard lock(s->section);
        s->changeing = false;
    }
    s->PostTo<TShDirWatcher>([](TShDirWatcher *w) { w->DeliverChange(); });
}

void TShDirWatcher::Shared::Loop::DeliverDelayIfDue(Clock::time_point now)
{
    if (!delayPending || now < delayEnd) return;
    delayPending = false;
    TShDelayData data;
    {
        std::lock_guard lock(s->section);
        data = std::move(s->delayData);
        s->delayData.reset();
    }
    s->PostTo<TShDirWatcher>([data](TShDirWatcher *w) { w->DeliverDelay(data); });
}

void TShDirWatcher::Shared::Loop::ReportLimit()
{
    if (limitReported) return;
    limitReported = true;
    s->PostTo<TShDirWatcher>([](TShDirWatcher *w) { w->DeliverLimit(); });
}

void TShDirWatcher::Shared::Loop::End(bool ok)
{
    {
        std::lock_guard lock(s->section);
        s->changeing = false;
    }
    if (in >= 0) ::close(in);
    in = -1;
    if (!ok) s->PostTo<TShDirWatcher>([](TShDirWatcher *w) { w->DeliverTerminate(); });
}

TShDirWatcher::TShDirWatcher(const QStringList &Folders, uint32_t NotifyFilter, QObject *parent)
    : QObject(parent), FNotifyFillter(NotifyFilter), FShared(std::make_shared<Shared>())
{
    FShared->filter = NotifyFilter;
    FShared->Attach(this);
    FShared->folders = NormalizedFolders(Folders);
    FThread = ShStartWatcherThread<Shared>(FShared, &Shared::Run);
}

TShDirWatcher::~TShDirWatcher()
{
    FStopped = true;
    ShShutdownWatcherThread(*FShared, FThread);
    // Delay data still waiting is released with the shared state.
}

QStringList TShDirWatcher::Folders() const
{
    std::lock_guard lock(FShared->section);
    return FShared->folders;
}

void TShDirWatcher::SetFolders(const QStringList &Folders)
{
    const QStringList list = NormalizedFolders(Folders); // outside the lock: it touches the disk
    std::lock_guard lock(FShared->section);
    if (!Folders.isEmpty() && list == FShared->folders) return;
    FShared->folders = list;
    FShared->listChanged = true;
    FShared->Wake();
}

void TShDirWatcher::Add(const QString &Path)
{
    const QString folder = WithSlash(Path);
    {
        std::lock_guard lock(FShared->section);
        if (FShared->folders.contains(folder)) return;
    }
    if (!ShIsDirectory(Path)) return;
    std::lock_guard lock(FShared->section);
    QStringList &list = FShared->folders;
    const auto at = std::lower_bound(list.begin(), list.end(), folder);
    if (at != list.end() && *at == folder) return;
    list.insert(at, folder);
    FShared->listChanged = true;
    FShared->Wake();
}

bool TShDirWatcher::Changeing() const
{
    std::lock_guard lock(FShared->section);
    return FShared->changeing;
}

void TShDirWatcher::SetChangeing(bool Value)
{
    std::lock_guard lock(FShared->section);
    FShared->changeing = Value;
}

void TShDirWatcher::InvokeDeleyEvent(TShDelayData Data)
{
    if (FStopped || !isSignalConnected(QMetaMethod::fromSignal(&TShDirWatcher::OnDelay))) return;
    TShDelayData replaced;
    {
        std::lock_guard lock(FShared->section);
        replaced = std::exchange(FShared->delayData, std::move(Data));
        FShared->delayRequested = true;
        FShared->Wake();
    }
    // replaced is released here, outside the lock.
}

void TShDirWatcher::Stop()
{
    if (FStopped) return;
    FStopped = true;
    disconnect(this, &TShDirWatcher::OnChangeNotify, nullptr, nullptr);
    disconnect(this, &TShDirWatcher::OnDelay, nullptr, nullptr);
    disconnect(this, &TShDirWatcher::OnTerminate, nullptr, nullptr);
    disconnect(this, &TShDirWatcher::watchLimitReached, nullptr, nullptr);
    ShRequestStop(*FShared);
    TShDelayData pending;
    {
        std::lock_guard lock(FShared->section);
        pending = std::move(FShared->delayData);
        FShared->delayData.reset();
    }
}

int TShDirWatcher::OpenCount() const
{
    return FShared->openCount;
}

void TShDirWatcher::DeliverChange()
{
    if (!FStopped) Q_EMIT OnChangeNotify(this, QString());
}

void TShDirWatcher::DeliverDelay(const TShDelayData &data)
{
    if (!FStopped) Q_EMIT OnDelay(this, data);
}

void TShDirWatcher::DeliverLimit()
{
    if (FStopped || FLimitReported) return;
    FLimitReported = true;
    Q_EMIT watchLimitReached(this);
}

void TShDirWatcher::DeliverTerminate()
{
    if (!FStopped) Q_EMIT OnTerminate(this);
}
