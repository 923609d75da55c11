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

int MsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : int(left);
}

} // namespace

void TShDirWatcher::Shared::Run(const std::shared_ptr<Shared> &s)
{
    const uint32_t mask = ShInotifyMask(s->filter);
    int in = -1;
    std::map<QString, int> watchOf; // folder -> watch
    std::map<int, int> users;       // watch -> folders using it (one folder may be reached by two paths)
    bool limitReported = false;
    bool burst = false, delayPending = false;
    Clock::time_point burstEnd, delayEnd;

    auto reportLimit = [&] {
        if (limitReported) return;
        limitReported = true;
        s->Post([](QObject *owner) {
            auto *w = static_cast<TShDirWatcher *>(owner);
            if (!w->FStopped && !w->FLimitReported) {
                w->FLimitReported = true;
                Q_EMIT w->watchLimitReached(w);
            }
        });
    };
    auto dropWatch = [&](std::map<QString, int>::iterator it) {
        const int wd = it->second;
        if (--users[wd] == 0) {
            users.erase(wd);
            inotify_rm_watch(in, wd);
        }
        return watchOf.erase(it);
    };
    auto forgetFolders = [&](const QStringList &gone) {
        if (gone.isEmpty()) return;
        std::lock_guard lock(s->section);
        for (const QString &f : gone) s->folders.removeOne(f);
    };

    // Brings the watches in line with the list: only folders that left the
    // list lose their watch and only new ones get one.
    auto sync = [&] {
        QStringList list;
        {
            std::lock_guard lock(s->section);
            list = s->folders;
            s->listChanged = false;
        }
        for (auto it = watchOf.begin(); it != watchOf.end();) {
            if (list.contains(it->first)) ++it;
            else it = dropWatch(it);
        }
        if (in < 0 && !list.isEmpty()) {
            in = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            if (in < 0) {
                if (ShIsInotifyLimitError(errno)) reportLimit();
                forgetFolders(list);
                return;
            }
        }
        QStringList failed;
        for (const QString &folder : list) {
            if (watchOf.count(folder)) continue;
            const int wd = inotify_add_watch(in, EncodeFileName(folder).constData(), mask);
            ++s->openCount;
            if (wd < 0) {
                if (ShIsInotifyLimitError(errno)) reportLimit();
                failed << folder;
                continue;
            }
            watchOf[folder] = wd;
            ++users[wd];
        }
        forgetFolders(failed);
    };

    sync();
    bool failed = false;
    for (;;) {
        int timeout = -1;
        if (burst) timeout = MsUntil(burstEnd);
        if (delayPending) timeout = timeout < 0 ? MsUntil(delayEnd) : std::min(timeout, MsUntil(delayEnd));
        pollfd fds[2] = {{s->wakeFd, POLLIN, 0}, {in, POLLIN, 0}};
        const int r = ::poll(fds, in >= 0 ? 2 : 1, timeout);
        if (r < 0) {
            if (errno == EINTR) continue;
            failed = true;
            break;
        }
        if (fds[0].revents & POLLIN) {
            ShDrainWake(s->wakeFd);
            bool listChanged;
            {
                std::lock_guard lock(s->section);
                if (s->stop) break;
                listChanged = s->listChanged;
                if (s->delayRequested) {
                    s->delayRequested = false;
                    delayPending = true;
                    delayEnd = Clock::now() + std::chrono::milliseconds(DelayMs);
                }
            }
            if (listChanged) sync();
        }
        if (in >= 0 && (fds[1].revents & POLLIN)) {
            bool changed = false;
            QStringList gone;
            const bool ok = ShReadInotifyEvents(in, [&](const inotify_event &ev) {
                if (ev.mask & IN_Q_OVERFLOW) {
                    changed = true;
                    return;
                }
                if (!users.count(ev.wd)) return; // left over from a watch we dropped
                if (ShInotifyEventMatches(s->filter, ev.mask)) changed = true;
                if (ev.mask & IN_IGNORED) {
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
            });
            if (!ok) {
                failed = true;
                break;
            }
            forgetFolders(gone);
            if (changed) {
                if (!burst) {
                    std::lock_guard lock(s->section);
                    s->changeing = true;
                }
                burst = true;
                burstEnd = Clock::now() + std::chrono::milliseconds(QuietMs);
            }
        }
        const auto now = Clock::now();
        if (burst && now >= burstEnd) {
            burst = false;
            {
                std::lock_guard lock(s->section);
                s->changeing = false;
            }
            s->Post([](QObject *owner) {
                auto *w = static_cast<TShDirWatcher *>(owner);
                if (!w->FStopped) Q_EMIT w->OnChangeNotify(w, QString());
            });
        }
        if (delayPending && now >= delayEnd) {
            delayPending = false;
            TShDelayData data;
            {
                std::lock_guard lock(s->section);
                data = std::move(s->delayData);
                s->delayData.reset();
            }
            s->Post([data](QObject *owner) {
                auto *w = static_cast<TShDirWatcher *>(owner);
                if (!w->FStopped) Q_EMIT w->OnDelay(w, data);
            });
        }
    }
    {
        std::lock_guard lock(s->section);
        s->changeing = false;
    }
    if (in >= 0) ::close(in);
    if (failed) {
        s->Post([](QObject *owner) {
            auto *w = static_cast<TShDirWatcher *>(owner);
            if (!w->FStopped) Q_EMIT w->OnTerminate(w);
        });
    }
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
