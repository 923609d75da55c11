#pragma once
// File search: names matching a condition (the find bar's wildcard rules),
// looked for below a folder on a worker thread.
//
// The walk never follows a symbolic link into a folder (a link is listed
// like any entry when its name matches), never enters a folder twice (a
// bind mount that shows a folder inside itself ends there), and by default
// stays on the file system it started on. Results are handed over in small
// batches as they are found; Cancel stops the walk at the next entry. A
// worker stuck in a system call on a dead mount is let go: its late results
// are dropped.
//
// Threads: TFileSearch belongs to the thread that made it; Take and Cancel
// may be called from any thread.

#include "filter/WildMatch.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

struct TSearchHit
{
    QByteArray path; // full path, exact bytes
    bool folder = false;
};

struct TSearchOptions
{
    bool crossFileSystems = false;
    // Test seam: called on the worker before each folder is read.
    std::function<void(const QByteArray &folder)> folderProbe;
};

struct TSearchCounters
{
    qint64 folders = 0;
    qint64 entries = 0;
    qint64 skippedLoops = 0; // folders met a second time
    qint64 unreadable = 0;   // folders that could not be opened
};

// The walk itself, on the calling thread: found is called per hit, in the
// order met. Stops when cancel becomes true. Returns false when the root
// cannot be opened as a folder.
bool SearchTree(const QByteArray &root, const TWildMatchList &matcher, const TSearchOptions &options,
                const std::atomic<bool> &cancel, const std::function<void(TSearchHit &&)> &found,
                TSearchCounters *counters = nullptr);

class TFileSearch
{
public:
    TFileSearch();
    ~TFileSearch(); // cancels; does not wait for the worker

    // Starts a walk on a thread of its own (a running one is cancelled
    // first). False when the thread could not be started.
    bool Start(const QByteArray &root, const QString &condition, const TSearchOptions &options = {});
    void Cancel();
    // The hits found since the last call.
    QList<TSearchHit> Take();
    bool IsRunning() const;
    // After the end: whether the root could be opened, and the counts.
    bool RootOpened() const;
    TSearchCounters Counters() const;
    bool WasCancelled() const;

private:
    struct TState;
    std::shared_ptr<TState> FState;
};
