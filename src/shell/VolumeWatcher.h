#pragma once
// Tells when volumes are mounted and unmounted: a thread waits on the mount
// table (/proc/self/mountinfo, poll with POLLPRI, which the kernel raises on
// every change of the table), reads the visible volumes again and reports
// each volume that came or went. This is where the folder trees learn of
// media and network volumes arriving and leaving.
//
// Threads: create and delete on the user-interface thread; the signals are
// emitted there. Nothing here touches the mounted file systems.

#include "shell/Volumes.h"

#include <QObject>

#include <memory>
#include <thread>

// The volumes of after that are not in before (by mount point, file system
// and source) and those of before that are not in after.
struct TVolumeChanges
{
    QList<TVolume> Arrived;
    QList<TVolume> Removed;
    bool IsEmpty() const { return Arrived.isEmpty() && Removed.isEmpty(); }
};
TVolumeChanges DiffVolumes(const QList<TVolume> &before, const QList<TVolume> &after);

class TVolumeWatcher : public QObject
{
    Q_OBJECT
public:
    // Starts the thread at once; the volumes of this moment are the base of
    // the first report.
    explicit TVolumeWatcher(QObject *parent = nullptr);
    ~TVolumeWatcher() override;

Q_SIGNALS:
    void volumesChanged(const TVolumeChanges &changes);

public:
    struct Shared;

private:
    void Deliver(const TVolumeChanges &changes);
    std::shared_ptr<Shared> FShared;
    std::thread FThread;
};
