#pragma once
// Watches one folder (not its subfolders) on its own thread and reports a
// burst of changes once, after 2000 ms without a further change, on the
// user-interface thread. The file list keeps two: one for names (filter 3),
// one for attributes, size and last write (filter 28).
//
// Threads: create, Stop and delete on the user-interface thread; Path and
// SetPath from any thread (guarded by the watcher's lock). Signals are
// emitted on the user-interface thread only, and never after Stop returned.
//
// Ownership: the creator owns the object (QObject parent or delete). Stop
// ends the thread early and silences it; deleting stops it too. Neither
// waits on the disk.

#include "shell/ShNotify.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

class TShFilesWatcher : public QObject
{
    Q_OBJECT
public:
    // Quiet period that ends a burst of changes.
    static constexpr int QuietMs = 2000;

    // Starts the thread at once; an empty or missing path watches nothing
    // until a path is given. filter: FILE_NOTIFY_CHANGE_* bits.
    TShFilesWatcher(const QString &Path, uint32_t NotifyFilter, QObject *parent = nullptr);
    ~TShFilesWatcher() override;

    // Any thread.
    QString Path() const;
    // Any thread. The same text as now does nothing; a text that does not
    // name an existing folder empties the path (the thread then waits only
    // for a new path or Stop). Otherwise the thread starts watching it.
    void SetPath(const QString &Path);

    uint32_t NotifyFilter() const { return FNotifyFillter; }

    // User-interface thread. Disconnects every receiver of the signals below
    // and ends the thread; no report arrives after it returns.
    void Stop();
    bool Stopped() const { return FStopped; }

    // For tests and diagnostics: how many times the thread has (re)armed its
    // watch. Any thread.
    int OpenCount() const;

Q_SIGNALS:
    // The watched folder changed (or vanished); Path is the watched folder.
    void OnChangeNotify(QObject *Sender, const QString &Path);
    // The thread ended on its own after a system failure; the view is no
    // longer refreshed automatically and the owner should forget the watcher.
    void OnTerminate(QObject *Sender);
    // inotify ran out of instances or watches: this folder is not watched.
    // Emitted at most once per watcher, so a view can offer a manual refresh.
    void watchLimitReached(QObject *Sender);

public:
    struct Shared;

private:
    // On the user-interface thread, for the watcher thread's reports.
    void Deliver(const QString &path);
    void DeliverLimit();
    void DeliverTerminate();

    uint32_t FNotifyFillter;
    std::shared_ptr<Shared> FShared;
    std::thread FThread;
    bool FStopped = false;       // user-interface thread only
    bool FLimitReported = false; // user-interface thread only
};
