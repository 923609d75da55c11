/*
 * Finds the volumes that arrived or left between two lists, and runs a thread that recomputes this
 * each time the mount table signals a change. The thread keeps the last list in known, compares a
 * fresh Volumes() with it and posts any non-empty difference to the watcher object, whose Deliver
 * emits the signal. The constructor fills known before the thread starts, because afterwards only
 * the thread touches it.
 */
#include "shell/VolumeWatcher.h"

#include "shell/ShNotify.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool SameVolume(const TVolume &a, const TVolume &b)
{
    // Flags and deviceNumber are not compared, so a volume remounted with another source counts as
    // one removal plus one arrival.
    return a.mountPoint == b.mountPoint && a.fsType == b.fsType && a.device == b.device;
}

bool Holds(const QList<TVolume> &list, const TVolume &v)
{
    for (const TVolume &w : list)
        if (SameVolume(v, w)) return true;
    return false;
}

} // namespace

TVolumeChanges DiffVolumes(const QList<TVolume> &before, const QList<TVolume> &after)
{
    TVolumeChanges changes;
    for (const TVolume &v : after)
        if (!Holds(before, v)) changes.Arrived.append(v);
    for (const TVolume &v : before)
        if (!Holds(after, v)) changes.Removed.append(v);
    return changes;
}

struct TVolumeWatcher::Shared : ShWatcherShared
{
    QList<TVolume> known; // thread only after the start

    static void Run(const std::shared_ptr<Shared> &s)
    {
        const int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        for (;;) {
            {
                std::lock_guard lock(s->section);
                // stop is read under the section lock on every turn, before waiting again.
                if (s->stop) break;
            }
            pollfd fds[2] = {{fd, POLLPRI, 0}, {s->wakeFd, POLLIN, 0}};
            // Blocks with no timeout until the mount table changes or the wake descriptor is
            // written; EINTR retries, and any other error ends the thread.
            const int n = ::poll(fds, 2, -1);
            if (n < 0) {
                if (errno == EINTR) continue;
                break;
            }
            if (fds[1].revents) ShDrainWake(s->wakeFd);
            if (!(fds[0].revents & (POLLPRI | POLLERR))) continue;
            // Dropping the cache makes the next Volumes() parse the table even when its text
            // compares equal.
            InvalidateVolumes();
            const QList<TVolume> now = Volumes();
            const TVolumeChanges changes = DiffVolumes(s->known, now);
            s->known = now;
            // The closure holds its own copy of the changes, since it runs later on the owner's
            // side.
            if (!changes.IsEmpty())
                s->Post([changes](QObject *owner) { static_cast<TVolumeWatcher *>(owner)->Deliver(changes); });
        }
        ::close(fd);
    }
};

TVolumeWatcher::TVolumeWatcher(QObject *parent) : QObject(parent), FShared(std::make_shared<Shared>())
{
    FShared->owner = this;
    // Set before the thread starts; the thread reads it without locking.
    FShared->known = Volumes();
    FThread = ShStartWatcherThread<Shared>(FShared, &Shared::Run);
}

TVolumeWatcher::~TVolumeWatcher()
{
    ShShutdownWatcherThread(*FShared, FThread);
}

void TVolumeWatcher::Deliver(const TVolumeChanges &changes)
{
    Q_EMIT volumesChanged(changes);
}
