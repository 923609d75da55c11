#pragma once
// The background jobs of the file list model: the fill (enumerate, stat,
// classify, sort), the re-read of the find data after an information
// change, the free-space query, and the receiver that hands their results to
// the model. Private to the model (ShellFileList.cpp) and its jobs.
//
// Threads: a job's request fields are set on the user-interface thread
// before the worker starts; the worker writes the result fields, and the
// model reads them once the worker has posted the job back.

#include "shell/FileListSort.h"
#include "shell/ItemStore.h"
#include "shell/ShellFileList.h"

#include <QMetaObject>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The link between the model and its workers. Results are queued to the
// model's thread only while the model lives; the model's destructor waits a
// little for running workers (a worker stuck on a dead mount is let go).
struct TShellFileList::TReceiver : std::enable_shared_from_this<TReceiver>
{
    std::mutex lock;
    std::condition_variable idle;
    TShellFileList *list = nullptr; // guarded by lock
    int running = 0;                // guarded by lock

    void Post(std::function<void(TShellFileList *)> fn)
    {
        std::lock_guard guard(lock);
        if (!list) return;
        TShellFileList *target = list;
        // A model deleted before the call runs takes its queued calls along.
        QMetaObject::invokeMethod(
            target, [target, fn = std::move(fn)] { fn(target); }, Qt::QueuedConnection);
    }

    // Runs work on a thread of its own (here when no thread can be had).
    // Whatever the work holds is released before it counts as finished.
    void Start(std::function<void()> work)
    {
        {
            std::lock_guard guard(lock);
            ++running;
        }
        auto task = std::make_shared<std::function<void()>>(std::move(work));
        auto body = [self = shared_from_this(), task] {
            (*task)();
            *task = nullptr;
            {
                std::lock_guard guard(self->lock);
                --self->running;
            }
            self->idle.notify_all();
        };
        try {
            std::thread(body).detach();
        } catch (const std::system_error &) {
            body();
        }
    }

    // True when no worker runs any more within the time.
    bool WaitIdle(int ms)
    {
        std::unique_lock guard(lock);
        return idle.wait_for(guard, std::chrono::milliseconds(ms), [this] { return running == 0; });
    }
};

bool ReadDiskSpace(const QByteArray &path, qint64 &free, qint64 &size);

struct TShellFileList::TFillJob
{
    // The request, fixed before the worker starts.
    bool navigation = false;
    bool fromWatcher = false;
    int rememberedRow = 0;
    PItemIDList folderID = nullptr;
    int level = -1;
    TShItemIDType folderType = itUnknown;
    quint32 flags = 0;
    TShVirtuaItems virtua;
    bool doSort = false;
    TSortParams sort;
    QByteArray path;
    TShellFileList *owner = nullptr; // only stored in the items
    std::function<void()> probe;
    std::atomic_bool cancel{false};

    // The result, read by the model once the worker has posted it.
    bool bound = false;
    bool cleared = false; // the model dropped its rows before the fill
    bool gone = false;
    PShellFolder folder;
    std::vector<TShellFileItem *> items;
    std::unique_ptr<TItemStore> store = std::make_unique<TItemStore>();
    std::string keys;
    bool diskKnown = false;
    qint64 diskFree = 0;
    qint64 diskSize = 0;

    ~TFillJob()
    {
        for (TShellFileItem *item : items) TItemStore::Destroy(item);
        FreeItemID(folderID);
    }

    // The item-kind rules of the desktop and its special folders.
    bool Keep(PCItemIDList id) const;
    bool Bind();
    // Bind, then Fill.
    void Run();
    // Enumerates, makes the items and their keys, sorts, reads the free space.
    void Fill();
};

struct TShellFileList::TStatJob
{
    quint64 itemsSerial = 0;
    QByteArray path;
    std::vector<TShellFileItem *> items; // not touched by the worker
    std::string names;                   // NUL-separated, in item order
    std::atomic_bool cancel{false};
    bool gone = false;
    std::vector<TFsData> data;
    std::vector<char> ok;

    void Run();
};

struct TShellFileList::TDiskQuery
{
    QByteArray path;
    std::mutex lock;
    std::condition_variable answered;
    bool done = false; // guarded by lock, like the figures
    bool ok = false;
    qint64 free = 0;
    qint64 size = 0;
};
