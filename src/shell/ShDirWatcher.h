#pragma once
// Watches a set of folders for the folder tree on its own thread: changes of
// the given kind (the tree uses folder names, filter 2) are reported once per
// burst, 1500 ms after the last one, with an empty path. It also carries
// delayed events (volume arrival and removal) to the tree: of requests made
// within a second of each other only the last is delivered, a second after
// it.
//
// inotify has no subtree watch: the tree hands over the folders of its
// expanded nodes, and each is watched on its own (not recursively), which is
// exactly where a new or removed subfolder shows in the tree.
//
// Threads: create, Stop and delete on the user-interface thread; Folders,
// SetFolders, Add, Changeing, SetChangeing and InvokeDeleyEvent from any
// thread (guarded by the watcher's lock). Signals are emitted on the
// user-interface thread only, and never after Stop returned.
//
// Ownership: the creator owns the object (QObject parent or delete); Stop
// and deletion never wait on the disk.

#include "shell/ShNotify.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <thread>

class TShDirWatcher : public QObject
{
    Q_OBJECT
public:
    static constexpr int QuietMs = 1500; // ends a burst of changes
    static constexpr int DelayMs = 1000; // delay of InvokeDeleyEvent

    // Object handed to OnDelay. Any type: std::make_shared<TDeviceChangeData>(...)
    // and std::static_pointer_cast back. Released by the last holder, on any
    // thread; data replaced before delivery is released then.
    using TShDelayData = std::shared_ptr<void>;

    // Starts the thread at once. filter: FILE_NOTIFY_CHANGE_* bits.
    TShDirWatcher(const QStringList &Folders, uint32_t NotifyFilter, QObject *parent = nullptr);
    ~TShDirWatcher() override;

    // The watched folders: sorted, each ending in "/". Any thread.
    QStringList Folders() const;
    // Any thread. An empty list clears the watch list. Otherwise the entries
    // that name existing folders, each with a trailing "/", sorted and
    // without duplicates, replace the list only when they differ from it;
    // a list equal to the current one re-arms nothing.
    void SetFolders(const QStringList &Folders);
    // Any thread. Adds an existing folder that is not yet in the list.
    void Add(const QString &Path);

    // True while the thread is inside a burst of changes. Any thread.
    bool Changeing() const;
    void SetChangeing(bool Value);

    // Any thread. Only when a receiver is connected to OnDelay: remembers
    // the data and delivers it through OnDelay after DelayMs without a
    // further request.
    void InvokeDeleyEvent(TShDelayData Data);

    uint32_t NotifyFilter() const { return FNotifyFillter; }

    // User-interface thread. Disconnects every receiver of the signals below
    // and ends the thread; no report arrives after it returns.
    void Stop();
    bool Stopped() const { return FStopped; }

    // For tests and diagnostics: how many watches the thread has added in
    // all. Any thread.
    int OpenCount() const;

Q_SIGNALS:
    // Something changed in the watched folders. Path is always empty.
    void OnChangeNotify(QObject *Sender, const QString &Path);
    void OnDelay(QObject *Sender, TShDirWatcher::TShDelayData Data);
    // The thread ended on its own after a system failure.
    void OnTerminate(QObject *Sender);
    // inotify ran out of instances or watches: some folders are not watched
    // (they are dropped from Folders). Emitted at most once per watcher.
    void watchLimitReached(QObject *Sender);

public:
    struct Shared;

private:
    // On the user-interface thread, for the watcher thread's reports.
    void DeliverChange();
    void DeliverDelay(const TShDelayData &data);
    void DeliverLimit();
    void DeliverTerminate();

    uint32_t FNotifyFillter;
    std::shared_ptr<Shared> FShared;
    std::thread FThread;
    std::atomic<bool> FStopped{false};
    bool FLimitReported = false; // user-interface thread only
};
