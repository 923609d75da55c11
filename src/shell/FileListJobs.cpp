#include "shell/FileListJobs.h"

#include "shell/ShellNamespace.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr quint32 kKindMask = iaFileSystem | iaFileSysAncestor | iaFolder | iaBrowsable | iaStream;

// A clock cheap enough to be read once per entry (a few milliseconds coarse).
qint64 CoarseMs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

} // namespace

bool ReadDiskSpace(const QByteArray &path, qint64 &free, qint64 &size)
{
    struct statvfs sv;
    if (path.isEmpty() || ::statvfs(path.constData(), &sv) != 0) return false;
    free = qint64(sv.f_bavail) * qint64(sv.f_frsize);
    size = qint64(sv.f_blocks) * qint64(sv.f_frsize);
    return true;
}

bool TShellFileList::TFillJob::Keep(PCItemIDList id) const
{
    if (level == 0) {
        switch (ItemIDTypeOf(1, id, folder->AttributesOf(id, kKindMask))) {
        case itBitBucket: return virtua.Contains(itBitBucket);
        case itNetWork: return virtua.Contains(itNetWork);
        case itVirtual: return false;
        default: return true;
        }
    }
    if (level == 1) {
        if (folderType == itNetWork) return virtua.Contains(itNetWork);
        if (folderType == itMyComputer && ItemIDTypeOf(2, folderID, folder->AttributesOf(id, kKindMask)) == itVirtual)
            return virtua.Contains(itVirtual);
    }
    return true;
}

bool TShellFileList::TFillJob::Bind()
{
    folder = BindToFolder(folderID);
    bound = folder != nullptr;
    return bound;
}

void TShellFileList::TFillJob::Run()
{
    if (Bind()) Fill();
}

bool TShellFileList::TFillJob::KeepsEveryEntry() const
{
    return level >= 2 || (level == 1 && folderType != itNetWork && folderType != itMyComputer);
}

bool TShellFileList::TFillJob::List()
{
    if (folder->ListsPlainEntries() && KeepsEveryEntry()) {
        // Each entry is written straight into the store: no list is made,
        // copied and freed per entry. Its sort record is made while its
        // name key is at hand.
        prepared = doSort && TFileListSorter::CanPrepare(sort);
        if (prepared) recs.reserve(items.capacity());
        return EnumFsEntries(
            folder->PathBytes(), flags,
            [this](quint8 kind, const TFsData &d, const char *name, int length) {
                if (probe) probe();
                TShellFileItem *item = store->MakeFs(owner, folder, kind, d, name, length);
                if (!item) return FsItemIDSize(length) == 0; // a name too long is skipped, no memory stops
                TFileListSorter::SetKey(item, name, length, keys);
                items.push_back(item);
                if (prepared) prepared = TFileListSorter::Prepare(recs, item, kind, d, keys, sort);
                // What the next entry writes comes into the cache while its
                // stat call runs.
                store->PrefetchNext();
                if (keys.capacity() - keys.size() >= 64) __builtin_prefetch(keys.data() + keys.size() + 32, 1);
                if (recs.capacity() > recs.size()) __builtin_prefetch(recs.data() + recs.size(), 1);
                if (items.capacity() - items.size() > 8) __builtin_prefetch(items.data() + items.size() + 8, 1);
                if (early) MaybeHandOver();
                return !cancel.load(std::memory_order_relaxed);
            },
            &cancel);
    }
    return folder->EnumObjects(
        flags,
        [this](PItemIDList id) {
            if (probe) probe();
            if (!Keep(id)) {
                FreeItemID(id);
                return true;
            }
            TShellFileItem *item = store->Make(owner, id, folder);
            if (!item) return false;
            TFileListSorter::EnsureKey(item, keys);
            items.push_back(item);
            return !cancel.load(std::memory_order_relaxed);
        },
        &cancel);
}

void TShellFileList::TFillJob::MaybeHandOver()
{
    const qint64 now = CoarseMs();
    if (now < nextBatchAt || !link) return;
    nextBatchAt = now + kBatchMs;
    auto batch = std::make_shared<TFillBatch>();
    batch->job = shared_from_this();
    batch->items.swap(items);
    batch->keys.swap(keys);
    items.reserve(1000);
    streamed = true;
    prepared = false; // the model sorts
    recs.clear();
    // The model takes the items; nothing here touches them again.
    link->PostTo<TShellFileList>([batch](TShellFileList *list) { list->ApplyBatch(batch); });
}

void TShellFileList::TFillJob::Fill()
{
    items.reserve(std::max<size_t>(expected + expected / 16, 1000));
    if (expectedKeys) keys.reserve(expectedKeys + expectedKeys / 16);
    // Only the plain listing hands rows over early: the other folders are
    // asked by the worker while it lists, and the model's items would share
    // them with it.
    early = early && link && folder->ListsPlainEntries() && KeepsEveryEntry();
    if (early) nextBatchAt = CoarseMs() + kFirstBatchMs;
    List();
    if (cancel.load()) return;
    // Kept as long as the items: a buffer much larger than its keys is cut.
    if (keys.capacity() > keys.size() + keys.size() / 8 + 4096) keys.shrink_to_fit();
    // A folder removed while it was read lists what was read before (or
    // nothing) without an error: whether it is still there is asked after
    // every listing, whoever started it.
    if (!path.isEmpty()) {
        struct stat st;
        if (::stat(path.constData(), &st) != 0 ? (errno == ENOENT || errno == ENOTDIR) : !S_ISDIR(st.st_mode))
            gone = true;
    }
    // Rows handed over early are sorted by the model, with the rest.
    if (doSort && !streamed) {
        if (prepared && recs.size() == items.size()) TFileListSorter::SortPrepared(recs, items, keys, sort);
        else TFileListSorter::Sort(items, keys, folder, sort);
    }
    std::vector<TSortRec>().swap(recs);
    if (!gone) diskKnown = ReadDiskSpace(path, diskFree, diskSize);
}

void TShellFileList::TStatJob::Run()
{
    const int dfd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) {
        gone = errno == ENOENT || errno == ENOTDIR;
        return;
    }
    data.resize(items.size());
    ok.assign(items.size(), 0);
    const char *name = names.c_str();
    for (size_t i = 0; i < items.size() && !cancel.load(std::memory_order_relaxed); ++i) {
        bool folderEntry = false;
        TFsData d;
        if (*name && StatFsEntry(dfd, name, d, folderEntry)) {
            data[i] = d;
            ok[i] = 1;
        }
        name += std::strlen(name) + 1;
    }
    ::close(dfd);
}
