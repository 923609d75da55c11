#pragma once
// The background jobs of the file list model: the fill (enumerate, stat,
// classify, sort), the re-read of the find data after an information
// change and the free-space query. They hand their results to the model
// through its TOwnerLink. Private to the model (ShellFileList.cpp) and its jobs.
//
// Threads: a job's request fields are set on the user-interface thread
// before the worker starts; the worker writes the result fields, and the
// model reads them once the worker has posted the job back.

#include "shell/FileListSort.h"
#include "shell/ItemStore.h"
#include "shell/OwnerLink.h"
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

bool ReadDiskSpace(const QByteArray &path, qint64 &free, qint64 &size);

struct TShellFileList::TFillJob : std::enable_shared_from_this<TShellFileList::TFillJob>
{
    // A slow listing hands its first rows over after this long, then the
    // rows found since at most this often.
    static constexpr int kFirstBatchMs = 100;
    static constexpr int kBatchMs = 200;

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
    // How many entries and key bytes the folder is expected to give (the
    // last listing of it): the buffers are made that large at once.
    size_t expected = 0;
    size_t expectedKeys = 0;
    std::function<void()> probe;
    // Rows may be handed over through link while the listing runs.
    bool early = false;
    std::shared_ptr<TOwnerLink> link;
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
    // Sort records made while listing (while prepared), one per item.
    std::vector<TSortRec> recs;
    bool prepared = false;
    // Rows were handed over while listing: items holds the rest, unsorted.
    bool streamed = false;
    // Set by the worker once the listing has returned, before the result is
    // posted: the model may wait a little for it instead (WaitForRefill).
    std::mutex doneLock;
    std::condition_variable doneCv;
    bool done = false;      // guarded by doneLock
    qint64 nextBatchAt = 0; // the worker's coarse clock, in ms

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
    // The enumeration of Fill; false when the folder could not be read.
    bool List();
    // True when Keep would keep every child of the folder.
    bool KeepsEveryEntry() const;
    // Hands the items found so far over when it is time (early listings).
    void MaybeHandOver();
};

// Rows of a listing handed over before it ended. The items live in the
// job's store; those the model does not take go with the batch.
struct TShellFileList::TFillBatch
{
    std::shared_ptr<TFillJob> job;
    std::vector<TShellFileItem *> items;
    std::string keys; // the items' name keys (offsets into this string)

    ~TFillBatch()
    {
        for (TShellFileItem *item : items) TItemStore::Destroy(item);
    }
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
