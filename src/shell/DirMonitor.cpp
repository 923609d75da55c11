/*
 * Watches one folder, and optionally its subfolders, through inotify, and turns queued kernel
 * events into OnChange signals on the user-interface thread. Every setter calls Rearm, which first
 * calls Disarm and then, while Active, opens or reuses the descriptor, adds the root watch, walks
 * the subfolders and registers the monitor in g_active. One shared QTimer calls Tick, and Tick
 * asks each registered monitor to ReadChanges. The timer is stopped when the last monitor disarms.
 * FWatchDirs maps each watch descriptor to its folder bytes, and FRootWatch marks the watch of the
 * folder itself.
 */
#include "shell/DirMonitor.h"

#include "shell/ShNotify.h"
#include "util/PathText.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Shared by all monitors; user-interface thread only.
std::vector<TDirMonitor *> g_active;
QPointer<QTimer> g_timer;
int g_interval = 2000;

// Starts with a PATH_MAX buffer and doubles it while getcwd reports ERANGE. Any other failure
// gives an empty result, which makes Rearm turn Active off. The copy through constData stops at
// the terminating NUL.
QByteArray CurrentDirectory()
{
    QByteArray buffer(PATH_MAX, Qt::Uninitialized);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size())) return QByteArray(buffer.constData());
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
}

QByteArray Join(const QByteArray &dir, const char *name)
{
    // Checking for a trailing slash keeps the root "/" from turning into "//name".
    return dir.endsWith('/') ? dir + name : dir + '/' + name;
}

} // namespace

TDirMonitor::TDirMonitor(QObject *parent) : QObject(parent) {}

TDirMonitor::~TDirMonitor()
{
    // Disarm takes the monitor out of g_active, so a later Tick never reaches the destroyed
    // object.
    Disarm();
    if (FEventHandle >= 0) ::close(FEventHandle);
}

void TDirMonitor::SetActive(bool Value)
{
    FActive = Value;
    Rearm();
}

void TDirMonitor::SetDirectory(const QString &Value)
{
    // The same text does not re-arm, so pending watches and events survive.
    if (Value == FPath) return;
    FPath = Value;
    Rearm();
}

void TDirMonitor::SetFilter(TDirMonitorFilter Value)
{
    FFilter = Value;
    Rearm();
}

void TDirMonitor::SetIncludeSubDir(bool Value)
{
    FSubDir = Value;
    Rearm();
}

int TDirMonitor::Interval() const
{
    return g_interval;
}

void TDirMonitor::SetInterval(int Value)
{
    // g_interval is shared, so this changes the polling rate of every monitor.
    g_interval = Value;
    if (g_timer) g_timer->setInterval(Value);
}

bool TDirMonitor::TimerRunning()
{
    return g_timer && g_timer->isActive();
}

void TDirMonitor::Disarm()
{
    g_active.erase(std::remove(g_active.begin(), g_active.end(), this), g_active.end());
    // The descriptor is kept for the next arming: closing an inotify
    // descriptor waits for a kernel grace period (tens of milliseconds), and
    // the window re-arms its monitor on every folder change. Removing the
    // watches and draining what they queued leaves it as good as new.
    if (FEventHandle >= 0) {
        for (const auto &[wd, dir] : FWatchDirs) inotify_rm_watch(FEventHandle, wd);
        // The callback discards everything, so stale events from the old watches never reach the
        // next arming.
        ShReadInotifyEvents(FEventHandle, [](const inotify_event &) {});
    }
    FRootWatch = -1;
    FWatchDirs.clear();
    FSubDirLimitHit = false;
    // The timer runs only while some monitor is registered.
    if (g_active.empty() && g_timer) g_timer->stop();
}

void TDirMonitor::Rearm()
{
    // Every arming starts from an empty watch set, so changing one property never leaves watches
    // from an older setting behind.
    Disarm();
    if (!FActive) return;
    const QByteArray dir = FPath.isEmpty() ? CurrentDirectory() : EncodeFileName(FPath);
    // 0x11F is the union of all TDirMonitorFilterItem values, so a filter with none of them set
    // leaves nothing to report.
    if (dir.isEmpty() || !(FFilter & 0x11F)) {
        FActive = false;
        return;
    }
    if (FEventHandle < 0) FEventHandle = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (FEventHandle < 0) {
        if (ShIsInotifyLimitError(errno)) ReportLimit();
        FActive = false;
        return;
    }
    // Disarm here clears whatever AddWatch may have put in FWatchDirs before Active is turned off.
    if (!AddWatch(dir)) {
        if (ShIsInotifyLimitError(errno)) ReportLimit();
        Disarm();
        FActive = false;
        return;
    }
    // The root watch is the only entry in the map at this point, so begin() is the root.
    FRootWatch = FWatchDirs.begin()->first;
    if (FSubDir) AddSubDirs(dir);

    g_active.push_back(this);
    if (!g_timer) {
        // Parented to the application object; the QPointer becomes null if that object destroys
        // the timer, and the next arming then creates a new one.
        g_timer = new QTimer(QCoreApplication::instance());
        QObject::connect(g_timer, &QTimer::timeout, g_timer, &TDirMonitor::Tick);
    }
    g_timer->setInterval(g_interval);
    if (!g_timer->isActive()) g_timer->start();
}

bool TDirMonitor::AddWatch(const QByteArray &dir)
{
    uint32_t mask = ShInotifyMask(uint32_t(FFilter));
    if (FSubDir) mask |= IN_CREATE | IN_MOVED_TO; // to follow new subfolders
    const int wd = inotify_add_watch(FEventHandle, dir.constData(), mask);
    if (wd < 0) return false;
    FWatchDirs[wd] = dir;
    return true;
}

// Breadth-first, without following symbolic links (no cycles), until the
// bound or the system's watch limit is reached.
void TDirMonitor::AddSubDirs(const QByteArray &top)
{
    std::vector<QByteArray> queue{top};
    // An index loop is used because push_back can reallocate the queue. A folder that fails to
    // open is skipped, not fatal.
    for (size_t i = 0; i < queue.size() && !FSubDirLimitHit; ++i) {
        DIR *d = ::opendir(queue[i].constData());
        if (!d) continue;
        while (dirent *e = ::readdir(d)) {
            if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
            const QByteArray path = Join(queue[i], e->d_name);
            bool isDir = e->d_type == DT_DIR;
            if (e->d_type == DT_UNKNOWN) {
                struct stat st;
                // lstat does not follow links, so a link to a folder is never taken as a folder.
                isDir = ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
            }
            if (!isDir) continue;
            // The map also holds the root watch, hence the +1. For example, 8193 entries means
            // 8192 subfolders are already watched.
            if (int(FWatchDirs.size()) >= MaxSubDirWatches + 1) {
                FSubDirLimitHit = true;
                ReportLimit();
                break;
            }
            if (!AddWatch(path)) {
                if (ShIsInotifyLimitError(errno)) {
                    FSubDirLimitHit = true;
                    ReportLimit();
                    break;
                }
                // Other failures, such as a folder that vanished or cannot be read, skip only that
                // folder.
                continue;
            }
            queue.push_back(path);
        }
        ::closedir(d);
    }
}

void TDirMonitor::ReportLimit()
{
    if (FLimitReported) return;
    FLimitReported = true;
    Q_EMIT watchLimitReached(this);
}

// New folders are collected during the read and watched only afterwards, so the callback only
// erases from FWatchDirs. An overflowed queue counts as a change because events were lost.
bool TDirMonitor::ReadChanges()
{
    bool changed = false;
    std::vector<QByteArray> newDirs;
    const bool ok = ShReadInotifyEvents(FEventHandle, [&](const inotify_event &ev) {
        if (ev.mask & IN_Q_OVERFLOW) {
            changed = true;
            return;
        }
        const auto it = FWatchDirs.find(ev.wd);
        if (it == FWatchDirs.end()) return;
        uint32_t mask = ev.mask;
        // For a subfolder, its own deletion or move is also reported by its parent's watch, so
        // only the root watch keeps these bits.
        if (ev.wd != FRootWatch) mask &= ~(IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT); // the parent reports those
        if (ShInotifyEventMatches(uint32_t(FFilter), mask)) changed = true;
        if (FSubDir && (ev.mask & IN_ISDIR) && (ev.mask & (IN_CREATE | IN_MOVED_TO)) && ev.len > 0)
            newDirs.push_back(Join(it->second, ev.name));
        // The kernel sends IN_IGNORED after a watch is gone, which keeps FWatchDirs in step with
        // the live watches.
        if (ev.mask & IN_IGNORED) FWatchDirs.erase(it);
    });
    // When reading failed, the collected folders are not watched.
    if (!ok) return changed;
    for (const QByteArray &dir : newDirs) {
        if (FSubDirLimitHit) break;
        if (int(FWatchDirs.size()) >= MaxSubDirWatches + 1) {
            FSubDirLimitHit = true;
            ReportLimit();
            break;
        }
        if (AddWatch(dir)) AddSubDirs(dir); // a moved-in folder brings its own subfolders
        else if (ShIsInotifyLimitError(errno)) {
            FSubDirLimitHit = true;
            ReportLimit();
        }
    }
    return changed;
}

void TDirMonitor::Tick()
{
    // Handlers may re-arm, deactivate or delete any monitor, so each one is
    // looked up again before it is read.
    const std::vector<TDirMonitor *> snapshot = g_active;
    for (TDirMonitor *m : snapshot) {
        if (std::find(g_active.begin(), g_active.end(), m) == g_active.end()) continue;
        if (m->ReadChanges()) Q_EMIT m->OnChange(m);
    }
}
