#include "shell/ShellFileList.h"

#include "shell/FileListJobs.h"
#include "shell/ShFilesWatcher.h"
#include "util/PathText.h"

#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

QString HeaderCaptionText(int caption)
{
    switch (caption) {
    case hcName: return QStringLiteral("名前");
    case hcSize: return QStringLiteral("サイズ");
    case hcType: return QStringLiteral("ファイルの種類");
    case hcLastWrite: return QStringLiteral("更新日時");
    case hcAttr: return QStringLiteral("属性");
    default: return {};
    }
}

QList<int> TShellFileListOwner::SelectedRows(int rowCount) const
{
    QList<int> rows;
    for (int row = 0; row < rowCount; ++row)
        if (IsRowSelected(row)) rows.append(row);
    return rows;
}

// ---- the model ----------------------------------------------------------------

TShellFileList::TShellFileList(TShellFileListOwner *owner, bool designing, QObject *parent)
    : QObject(parent), FOwner(owner), FShellIDList(new TShellIDList2), FLink(std::make_shared<TOwnerLink>())
{
    if (!FOwner) {
        FOwnOwner = std::make_unique<TShellFileListOwner>();
        FOwner = FOwnOwner.get();
    }
    FItems.reserve(1000);
    FLink->Attach(this);
    static std::once_flag preload;
    // The application waits for its global pool before it goes.
    std::call_once(preload, [] { QThreadPool::globalInstance()->start([] { TShellFolder::PreloadTypeNames(); }); });
    FClock.start();
    if (!designing) {
        FShFilesWatcher =
            new TShFilesWatcher(QString(), FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME, this);
        FFilesInfoWatcher = new TShFilesWatcher(
            QString(), FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE, this);
        connect(FShFilesWatcher, &TShFilesWatcher::OnChangeNotify, this, &TShellFileList::OnNamesChanged);
        connect(FFilesInfoWatcher, &TShFilesWatcher::OnChangeNotify, this, &TShellFileList::OnInfoChanged);
        connect(FShFilesWatcher, &TShFilesWatcher::OnTerminate, this, &TShellFileList::OnWatcherTerminated);
        connect(FFilesInfoWatcher, &TShFilesWatcher::OnTerminate, this, &TShellFileList::OnWatcherTerminated);
        for (TShFilesWatcher *w : {FShFilesWatcher, FFilesInfoWatcher})
            connect(w, &TShFilesWatcher::watchLimitReached, this, [this] { Q_EMIT watchLimitReached(); });
    }
}

TShellFileList::~TShellFileList()
{
    FLink->Detach();
    CancelJobs();
    for (TShFilesWatcher *w : {FShFilesWatcher, FFilesInfoWatcher}) {
        if (!w) continue;
        w->Stop();
        delete w;
    }
    // Cancelled workers end at their next entry; one stuck in a system call
    // on a dead mount is let go.
    FLink->WaitIdle(250);
    Clear();
    delete FShellIDList;
    FreeFolder();
}

TShellFileItem *TShellFileList::GetFileItem(int index) const
{
    return index >= 0 && index < Count() ? FItems[size_t(index)] : nullptr;
}

int TShellFileList::IndexOf(const TShellFileItem *item) const
{
    if (!item || item->FOwner != this) return -1;
    const int i = item->FIndex;
    return i >= 0 && i < Count() && FItems[size_t(i)] == item ? i : -1;
}

void TShellFileList::Clear()
{
    DropItems();
    FSpareStore.reset();
}

bool TShellFileList::IsConsistent() const
{
    std::string key;
    bool keysComplete = true;
    for (int row = 0; row < Count(); ++row) {
        const TShellFileItem *item = FItems[size_t(row)];
        if (!item || item->FOwner != this || item->FIndex != row) {
            qWarning("file list: row %d holds %s", row, item ? "an item with another row or owner" : "no item");
            return false;
        }
        const quint8 kind = ElementKind(item->PartItemID());
        if (!item->FHasKey) {
            if (kind == ikFolder || kind == ikFile) keysComplete = false;
            continue;
        }
        if (size_t(item->FKeyOffset) + item->FKeyLength > FKeys.size()) {
            qWarning("file list: the name key of row %d lies outside the key store", row);
            return false;
        }
        const char *name;
        int length;
        key.clear();
        if (ElementNameView(item->PartItemID(), name, length)) {
            TFileListSorter::AppendKey(name, length, key);
        }
        if (key.size() != item->FKeyLength
            || std::memcmp(key.data(), FKeys.data() + item->FKeyOffset, key.size()) != 0) {
            qWarning("file list: the name key of row %d is not the key of its name", row);
            return false;
        }
    }
    if (!FOrdered || !keysComplete || Count() < 2) return true;
    const PShellFolder folder = ShellFolder();
    const TSortParams params = MakeSortParams(FSortType, FSortArray[FSortType], FOldSort, FFolderType);
    for (int row = 0; row + 1 < Count(); ++row) {
        if (TFileListSorter::Compare(folder.data(), params, FItems[size_t(row)], FItems[size_t(row) + 1]) >= 0) {
            qWarning("file list: rows %d and %d are out of order", row, row + 1);
            return false;
        }
    }
    return true;
}

std::unique_ptr<TItemStore> TShellFileList::DropItems()
{
    for (TShellFileItem *item : FRowFilter ? FAll : FItems) TItemStore::Destroy(item);
    FAll.clear();
    ++FOrderSerial;
    FEarlyJob.reset(); // its store held the items
    FEarlyFocus = nullptr;
    std::unique_ptr<TItemStore> store = std::move(FStore);
    if (store) store->Reset();
    FItems.clear();
    FKeys.clear();
    FTotalSize = 0;
    ++FItemsSerial;
    return store;
}

void TShellFileList::KeepSpareStore(std::unique_ptr<TItemStore> store)
{
    if (!store || FSpareStore) return;
    FSpareStore = std::move(store);
    // Kept for a refill that follows soon (a watcher report, a sort of
    // navigations), not for ever.
    QTimer::singleShot(3000, this, [this] { FSpareStore.reset(); });
}

void TShellFileList::ReleaseItemsInBackground()
{
    // Freeing a large batch takes a while; nothing else refers to it.
    if (size_t(AllCount()) < 4096) {
        KeepSpareStore(DropItems());
        return;
    }
    struct TOldBatch
    {
        std::shared_ptr<TFillJob> job; // holds the items of early rows
        std::vector<TShellFileItem *> items;
        std::unique_ptr<TItemStore> store;
        ~TOldBatch()
        {
            for (TShellFileItem *item : items) TItemStore::Destroy(item);
        }
    };
    auto old = std::make_shared<TOldBatch>();
    if (FRowFilter) {
        old->items.swap(FAll);
        FItems.clear();
        ++FOrderSerial;
    } else {
        old->items.swap(FItems);
    }
    old->store = std::move(FStore);
    old->job = std::move(FEarlyJob);
    FEarlyFocus = nullptr;
    FItems.reserve(1000);
    FKeys.clear();
    FTotalSize = 0;
    ++FItemsSerial;
    // Destroyed by a worker; the memory comes back for the next refill.
    FLink->Start([old = std::move(old), link = FLink]() mutable {
        for (TShellFileItem *&item : old->items) {
            TItemStore::Destroy(item);
            item = nullptr;
        }
        if (old->store) old->store->Reset();
        link->PostTo<TShellFileList>([old](TShellFileList *list) { list->KeepSpareStore(std::move(old->store)); });
        old.reset();
    });
}

void TShellFileList::Renumber(int from)
{
    for (int i = from; i < Count(); ++i) FItems[size_t(i)]->FIndex = i;
}

// ---- the folder ----

void TShellFileList::FreeFolder()
{
    FreeItemID(FRootItemID);
    FreeItemID(FParentItemID);
    FreeItemID(FPartItemID);
    FFolder.reset();
    FFolderType = itUnknown;
    FPath.clear();
}

void TShellFileList::SetFolder(PCItemIDList absolute)
{
    PItemIDList copy = CopyItemID(absolute); // absolute may be one of ours
    FreeFolder();
    FRootItemID = copy;
    FFolderType = ItemIDType(FRootItemID);
    FPath = ItemIDToPathBytes(FRootItemID);
}

PCItemIDList TShellFileList::ParentItemID()
{
    if (!FParentItemID) {
        const int level = Level();
        if (level == 1) FParentItemID = AllocItemID(2);
        else if (level > 1) FParentItemID = CopyParentItemID(FRootItemID);
    }
    return FParentItemID;
}

PCItemIDList TShellFileList::PartItemID()
{
    if (!FPartItemID) FPartItemID = CopyLastItemID(FRootItemID);
    return FPartItemID;
}

QString TShellFileList::Path() const
{
    return DecodeFileName(FPath);
}

PShellFolder TShellFileList::ShellFolder() const
{
    return FFolder ? FFolder : BindToFolder(FRootItemID);
}

PShellFolder TShellFileList::ParentShellFolder() const
{
    return ParentFolderOf(FRootItemID);
}

// ---- columns ----

void TShellFileList::SetColumnLayout(const QList<int> &order, const QList<int> &widths)
{
    FColumnOrder = order;
    FColumnWidth = widths;
}

void TShellFileList::SaveColumnLayout()
{
    const int n = FOwner->ColumnCount();
    if (n <= 1) return;
    FColumnOrder = FOwner->ColumnOrder();
    QList<int> widths(n);
    for (int i = 0; i < n; ++i) {
        int w = FOwner->ColumnWidth(i);
        // A column squeezed to 50 pixels keeps the width it had.
        if (w == 50 && i < FColumnWidth.size() && FColumnWidth[i] != 0) w = FColumnWidth[i];
        widths[i] = w;
    }
    FColumnWidth = widths;
}

void TShellFileList::ApplyColumnLayout()
{
    if (!HasFileSystemPath()) {
        FOwner->RebuildColumns({TListColumn{HeaderCaptionText(hcName), FOwner->ViewWidth() / 2, false}}, {0});
        return;
    }
    if (FOwner->ColumnCount() > 1) return;
    // Never saved yet (the first folder had no path): the five columns in
    // their own order at equal widths.
    QList<int> order = FColumnOrder;
    if (order.isEmpty())
        for (int i = 0; i < kHeaderCaptionCount; ++i) order.append(i);
    QList<TListColumn> columns;
    for (int i = 0; i < order.size(); ++i) {
        const int width = i < FColumnWidth.size() ? FColumnWidth[i] : FOwner->ViewWidth() / kHeaderCaptionCount;
        columns.append(TListColumn{HeaderCaptionText(i), width, i == hcSize});
    }
    FOwner->RebuildColumns(columns, order);
}

// ---- navigation and refill ----

std::shared_ptr<TShellFileList::TFillJob> TShellFileList::MakeFillJob(bool navigation, bool fromWatcher,
                                                                      int rememberedRow)
{
    auto job = std::make_shared<TFillJob>();
    job->navigation = navigation;
    job->fromWatcher = fromWatcher;
    job->rememberedRow = rememberedRow < 0 ? 0 : rememberedRow;
    job->folderID = CopyItemID(FRootItemID);
    job->level = Level();
    job->folderType = FFolderType;
    job->flags = SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | (FOwner->IncludeHidden() ? quint32(SHCONTF_INCLUDEHIDDEN) : 0u);
    job->virtua = FOwner->ShVirtuaItems();
    job->doSort = HasFileSystemPath() || FSortType != hcAttr;
    job->sort = MakeSortParams(FSortType, FSortArray[FSortType], FOldSort, FFolderType);
    job->path = FPath;
    job->owner = this;
    job->probe = FProbe;
    if (!navigation) {
        job->expected = FItems.size();
        job->expectedKeys = FKeys.size();
    }
    return job;
}

void TShellFileList::CancelJobs()
{
    if (FFillJob) FFillJob->cancel = true;
    if (FStatJob) FStatJob->cancel = true;
    FFillJob.reset();
    FStatJob.reset();
}

void TShellFileList::CancelRefill()
{
    if (!IsBusy()) return;
    const bool early = FEarlyJob && FEarlyJob == FFillJob;
    // The watchers stay off: arming them would stat the folder, which may
    // be the one that does not answer.
    CancelJobs();
    if (early) {
        // The rows found so far stay, in order.
        FOwner->BeginUpdate();
        ResortKeepingSelection();
        FOwner->EndUpdate();
        FOwner->Repaint();
    }
    SetBusy();
}

void TShellFileList::SetBusy()
{
    const bool busy = IsBusy();
    if (busy == FBusy) return;
    FBusy = busy;
    Q_EMIT busyChanged(busy);
}

void TShellFileList::StartFill(bool navigation, bool fromWatcher, int rememberedRow)
{
    if (!FRootItemID) return;
    CancelJobs();
    StopWatchers();
    FTotalSize = 0;
    std::shared_ptr<TFillJob> job = MakeFillJob(navigation, fromWatcher, rememberedRow);
    if (FSpareStore) job->store = std::move(FSpareStore);
    // Rows shown stay until the whole new list is in; an empty list shows
    // the rows of a slow folder as they are found.
    job->early = navigation || Count() == 0;
    job->link = FLink;
    FFillJob = job;
    SetBusy();
    FLink->Start([job, link = FLink] {
        job->Run();
        {
            const std::lock_guard<std::mutex> lock(job->doneLock);
            job->done = true;
        }
        job->doneCv.notify_all();
        link->PostTo<TShellFileList>([job](TShellFileList *list) { list->ApplyFill(job); });
    });
}

bool TShellFileList::WaitForRefill(int ms)
{
    const std::shared_ptr<TFillJob> job = FFillJob;
    if (!job) return false;
    {
        std::unique_lock<std::mutex> lock(job->doneLock);
        if (!job->doneCv.wait_for(lock, std::chrono::milliseconds(ms), [&job] { return job->done; })) return false;
        // Rows handed over early are still on their way through the queue,
        // ahead of the posted result: that order must hold.
        if (job->streamed) return false;
    }
    ApplyFill(job); // the posted result then finds the job taken
    return true;
}

int TShellFileList::RunFillNow(bool navigation, int rememberedRow)
{
    if (!FRootItemID) return Count();
    CancelJobs();
    StopWatchers();
    FTotalSize = 0;
    std::shared_ptr<TFillJob> job = MakeFillJob(navigation, false, rememberedRow);
    FFillJob = job;
    if (job->Bind()) {
        // The old items go before the new ones are made, so their memory
        // serves the new ones.
        job->cleared = true;
        FOwner->BeginUpdate();
        std::unique_ptr<TItemStore> store = DropItems();
        FOwner->SetRowCount(0);
        FOwner->EndUpdate();
        if (store) job->store = std::move(store);
        else if (FSpareStore) job->store = std::move(FSpareStore);
        // The emptied buffers of the rows serve the new ones.
        if (FItems.capacity() >= job->expected) job->items.swap(FItems);
        if (FKeys.capacity() >= job->expectedKeys) job->keys.swap(FKeys);
        job->Fill();
    }
    ApplyFill(job);
    return Count();
}

int TShellFileList::EnterFolder(PCItemIDList absolute)
{
    SaveColumnLayout();
    const int focused = FOwner->FocusedRow();
    SetFolder(absolute);
    CancelJobs();
    // The rows of the old folder go at once: their items belong to it.
    FOwner->BeginUpdate();
    KeepSpareStore(DropItems());
    FOwner->SetRowCount(0);
    FOwner->EndUpdate();
    ApplyColumnLayout();
    return focused;
}

void TShellFileList::Navigate(PCItemIDList absolute)
{
    if (!absolute || !FOwner->WindowReady()) return;
    const int focused = EnterFolder(absolute);
    StartFill(true, false, focused);
}

int TShellFileList::NavigateNow(PCItemIDList absolute)
{
    if (!absolute || !FOwner->WindowReady()) return Count();
    const int focused = EnterFolder(absolute);
    return RunFillNow(true, focused);
}

void TShellFileList::Refill()
{
    StartFill(false, false, FOwner->FocusedRow());
}

int TShellFileList::RefillNow()
{
    return RunFillNow(false, FOwner->FocusedRow());
}

void TShellFileList::AppendItems(std::vector<TShellFileItem *> &items, std::string &keys)
{
    const size_t base = FKeys.size();
    if (base == 0) FKeys.swap(keys);
    else FKeys += keys;
    // The accepted items move up in place; an empty list takes the vector.
    const size_t from = FItems.size();
    size_t kept = 0;
    for (TShellFileItem *item : items) {
        bool accept = true;
        FOwner->ShFilter(item, accept);
        if (!accept) {
            TItemStore::Destroy(item);
            continue;
        }
        if (item->FHasKey) item->FKeyOffset += quint32(base);
        if (FRowFilter) {
            FAll.push_back(item);
            if (!FRowFilter->Accept(item)) {
                item->FIndex = -1;
                continue;
            }
        }
        item->FIndex = int(from + kept);
        items[kept++] = item;
    }
    items.resize(kept);
    if (from == 0 && FItems.capacity() <= items.capacity()) FItems.swap(items);
    else FItems.insert(FItems.end(), items.begin(), items.end());
    items.clear();
    FTotalSize = 0;
    ++FItemsSerial;
    ++FOrderSerial;
}

void TShellFileList::ApplyBatch(const std::shared_ptr<TFillBatch> &batch)
{
    const std::shared_ptr<TFillJob> &job = batch->job;
    if (job != FFillJob) return; // dropped or overtaken: the batch frees its items
    FOwner->BeginUpdate();
    const bool first = FEarlyJob != job;
    if (first) {
        ReleaseItemsInBackground(); // nothing, unless rows came meanwhile
        FEarlyJob = job;
        FFolder = job->folder;
    }
    const int from = Count();
    AppendItems(batch->items, batch->keys);
    FOrdered = false; // found order until the listing ends
    const int count = Count();
    if (first) {
        FOwner->SetRowCount(count);
        if (count > 0) {
            const int row = job->rememberedRow < count ? job->rememberedRow : count - 1;
            FOwner->SetFocusedRow(row);
            FOwner->ScrollToRow(row);
            if (job->navigation) FOwner->ScrollToRow(0);
            FEarlyFocus = FItems[size_t(row)];
        }
    } else if (count > from) {
        FOwner->RowsAppended(from, count - from);
    }
    if (first || count > from) FOwner->ShListChange();
    FOwner->EndUpdate();
}

void TShellFileList::FinishEarlyRows(const std::shared_ptr<TFillJob> &job)
{
    const int from = Count();
    AppendItems(job->items, job->keys);
    const int count = Count();
    if (count > from) FOwner->RowsAppended(from, count - from);
    FStore = std::move(job->store); // the items live there
    FEarlyJob.reset();
    // The user may have moved the focus meanwhile; else the focus rule of
    // a refill applies to the whole list.
    const TShellFileItem *focused = GetFileItem(FOwner->FocusedRow());
    const bool ownFocus = !focused || focused == FEarlyFocus;
    FEarlyFocus = nullptr;
    ResortKeepingSelection();
    if (count > 0 && ownFocus) {
        const int row = job->rememberedRow < count ? job->rememberedRow : count - 1;
        FOwner->SetFocusedRow(row);
        FOwner->ScrollToRow(row);
        if (job->navigation) FOwner->ScrollToRow(0);
    } else if (focused) {
        FOwner->ScrollToRow(focused->FIndex);
    }
    FOwner->Repaint();
}

void TShellFileList::ApplyFill(const std::shared_ptr<TFillJob> &job)
{
    if (job != FFillJob) return; // a newer request took over
    FFillJob.reset();
    if (!job->bound) {
        // The folder cannot be bound: the rows stay as they are.
        SetBusy();
        return;
    }
    if (job->gone) {
        FolderGone();
        SetBusy();
        return;
    }
    FOwner->BeginUpdate();
    const TSortParams now = MakeSortParams(FSortType, FSortArray[FSortType], FOldSort, FFolderType);
    const bool wantSort = HasFileSystemPath() || FSortType != hcAttr;
    if (job->streamed && FEarlyJob == job) {
        FinishEarlyRows(job);
    } else {
        // A refill of the folder shown kept its rows meanwhile: the focus
        // may have moved since the request.
        int remembered = job->rememberedRow;
        if (!job->navigation && !job->cleared && FOwner->FocusedRow() >= 0) remembered = FOwner->FocusedRow();
        ReleaseItemsInBackground();
        // The items arrive sorted; filtering keeps that order.
        AppendItems(job->items, job->keys);
        if (FItems.capacity() < 1000) FItems.reserve(1000);
        FStore = std::move(job->store);
        FFolder = job->folder;
        // The sort changed meanwhile, or the rows were not sorted.
        if (wantSort && (!job->doSort || job->streamed || !SameParams(job->sort, now))) SortItems();
        FOrdered = wantSort;
        const int count = Count();
        FOwner->SetRowCount(count);
        if (count > 0) {
            const int row = remembered < count ? remembered : count - 1;
            FOwner->SetFocusedRow(row);
            FOwner->ScrollToRow(row);
            if (job->navigation) FOwner->ScrollToRow(0);
        }
    }
    if (job->diskKnown) {
        FDiskPath = job->path;
        FDiskFree = job->diskFree;
        FDiskSize = job->diskSize;
        FDiskAt = FClock.elapsed();
    }
    FOwner->ShListChange();
    FOwner->EndUpdate();
    StartWatchers();
    SetBusy();
}

void TShellFileList::FolderGone()
{
    CancelJobs();
    StopWatchers();
    FOwner->BeginUpdate();
    Clear();
    FreeFolder();
    FOwner->SetRowCount(0);
    FOwner->ShListChange();
    FOwner->EndUpdate();
    FOwner->ShFolderGone();
}

// ---- sorting ----

void TShellFileList::SortItems()
{
    if (!HasFileSystemPath() && FSortType == hcAttr) return;
    FOrdered = true;
    const TSortParams params = MakeSortParams(FSortType, FSortArray[FSortType], FOldSort, FFolderType);
    if (!FRowFilter) {
        TFileListSorter::Sort(FItems, FKeys, ShellFolder(), params);
        return;
    }
    // The items set aside are sorted with the rows, so that they come back
    // in their places.
    std::vector<bool> row(FAll.size());
    for (size_t i = 0; i < FAll.size(); ++i) row[i] = FAll[i]->FIndex >= 0;
    std::vector<TShellFileItem *> before = FAll;
    TFileListSorter::Sort(FAll, FKeys, ShellFolder(), params);
    // The sorter numbered every item by its place in FAll: mark the ones set aside again.
    for (size_t i = 0; i < before.size(); ++i)
        if (!row[i]) before[i]->FIndex = -1;
    ++FOrderSerial;
    RowsFromAll();
}

void TShellFileList::RowsFromAll()
{
    FItems.clear();
    for (TShellFileItem *item : FAll) {
        if (item->FIndex < 0) continue;
        item->FIndex = int(FItems.size());
        FItems.push_back(item);
    }
}

void TShellFileList::SetRowFilter(TFileRowFilter *filter)
{
    if (filter == FRowFilter) return;
    if (!FRowFilter) {
        FAll = FItems;
    } else if (!filter) {
        // Every item is a row again, in list order.
        FOwner->BeginUpdate();
        for (TShellFileItem *item : FAll) item->FIndex = 0;
        RowsFromAll();
        FAll.clear();
        FTotalSize = 0;
        ++FItemsSerial;
        FOwner->SetRowCount(Count());
        FOwner->ShListChange();
        FOwner->EndUpdate();
    }
    FRowFilter = filter;
    ++FOrderSerial;
}

void TShellFileList::Refilter()
{
    if (!FRowFilter || (FRowFilter->KeepsAll() && FItems.size() == FAll.size())) return;
    std::vector<quint8> keep;
    FRowFilter->Apply(FAll, FOrderSerial, keep);
    keep.resize(FAll.size(), 1);
    // Which items are rows now, from the two lists alone: FItems is the part
    // of FAll that are rows, in the same order. Only pointers are compared,
    // so a large list is walked without touching its items.
    std::vector<quint8> shown(FAll.size(), 0);
    for (size_t i = 0, j = 0; i < FAll.size() && j < FItems.size(); ++i)
        if (FAll[i] == FItems[j]) shown[i] = 1, ++j;
    if (shown == keep) return; // the rows, their selection and the view stay
    FOwner->BeginUpdate();
    TShellFileItem *focused = GetFileItem(FOwner->FocusedRow());
    std::vector<TShellFileItem *> selected;
    for (int row : FOwner->SelectedRows(Count()))
        if (TShellFileItem *item = GetFileItem(row)) selected.push_back(item);
    FItems.clear();
    for (size_t i = 0; i < FAll.size(); ++i) {
        TShellFileItem *item = FAll[i];
        if (keep[i]) {
            item->FIndex = int(FItems.size());
            FItems.push_back(item);
        } else if (shown[i]) {
            item->FIndex = -1;
        }
    }
    FTotalSize = 0;
    ++FItemsSerial;
    FOwner->SetRowCount(Count());
    for (TShellFileItem *item : selected)
        if (item->FIndex >= 0) FOwner->SetRowSelected(item->FIndex, true);
    // The focus stays on its item while that is a row; a view does not lay
    // out all its rows for a focus it did not have.
    if (focused && focused->FIndex >= 0) FOwner->SetFocusedRow(focused->FIndex);
    FOwner->ShListChange();
    FOwner->EndUpdate();
}

void TShellFileList::ResortKeepingSelection()
{
    TShellFileItem *focused = GetFileItem(FOwner->FocusedRow());
    const int count = Count();
    const QList<int> selected = FOwner->SelectedRows(count);
    // Remember the smaller of the two sets.
    const bool keepUnselected = count - selected.size() < selected.size();
    std::vector<TShellFileItem *> remembered;
    if (keepUnselected) {
        remembered.reserve(size_t(count - selected.size()));
        qsizetype next = 0;
        for (int row = 0; row < count; ++row) {
            if (next < selected.size() && selected[next] == row) ++next;
            else remembered.push_back(FItems[size_t(row)]);
        }
    } else {
        remembered.reserve(size_t(selected.size()));
        for (int row : selected)
            if (TShellFileItem *item = GetFileItem(row)) remembered.push_back(item);
    }
    SortItems();
    FOwner->SetAllRowsSelected(keepUnselected);
    for (TShellFileItem *item : remembered) FOwner->SetRowSelected(item->FIndex, !keepUnselected);
    if (focused) FOwner->SetFocusedRow(focused->FIndex);
}

void TShellFileList::Sort(THeaderCaption column)
{
    if (!HasFileSystemPath() && column == hcAttr) return;
    FOwner->BeginUpdate();
    FSortType = column;
    ResortKeepingSelection();
    FOwner->EndUpdate();
    FOwner->Repaint();
}

// ---- selection and rows ----

TShellIDList *TShellFileList::SelectedIDList()
{
    // Copies: a refill may replace the items while a menu or a command
    // still holds the selection.
    FShellIDList->Clear();
    FShellIDList->SetParentID(CopyItemID(FRootItemID));
    for (int row : FOwner->SelectedRows(Count()))
        if (TShellFileItem *item = GetFileItem(row)) FShellIDList->AddOwned(CopyItemID(item->PartItemID()));
    return FShellIDList;
}

void TShellFileList::RemoveSelected()
{
    const QList<int> selected = FOwner->SelectedRows(Count());
    if (!selected.isEmpty() && FRowFilter) {
        // Marked, then taken out of both lists in one pass.
        for (int row : selected)
            if (TShellFileItem *item = GetFileItem(row)) item->FIndex = -2;
        size_t kept = 0;
        for (TShellFileItem *item : FAll) {
            if (item->FIndex == -2) TItemStore::Destroy(item);
            else FAll[kept++] = item;
        }
        FAll.resize(kept);
        RowsFromAll();
        ++FItemsSerial;
        ++FOrderSerial;
    } else if (!selected.isEmpty()) {
        for (int row : selected) {
            if (TShellFileItem *item = GetFileItem(row)) {
                TItemStore::Destroy(item);
                FItems[size_t(row)] = nullptr;
            }
        }
        FItems.erase(std::remove(FItems.begin(), FItems.end(), nullptr), FItems.end());
        Renumber(selected.first());
        ++FItemsSerial;
    }
    FTotalSize = 0;
    FOwner->SetRowCount(Count());
    FOwner->SetAllRowsSelected(false);
    FOwner->Repaint();
    FOwner->ShListChange();
}

// ---- sizes ----

qint64 TShellFileList::GetTotalSize()
{
    if (!HasFileSystemPath()) return 0;
    if (FTotalSize == 0)
        for (const TShellFileItem *item : FItems) FTotalSize += item->Size();
    return FTotalSize;
}

void TShellFileList::TakeDiskAnswer(const std::shared_ptr<TDiskQuery> &query)
{
    if (query != FDiskQuery) return;
    FDiskQuery.reset();
    std::lock_guard guard(query->lock);
    if (!query->ok) return;
    FDiskPath = query->path;
    FDiskFree = query->free;
    FDiskSize = query->size;
    FDiskAt = FClock.elapsed();
}

void TShellFileList::QueryDiskSpace()
{
    constexpr qint64 kFreshMs = 2000; // answers are kept this long
    constexpr int kWaitMs = 50;       // the most the interface thread waits
    if (FDiskAt >= 0 && FDiskPath == FPath && FClock.elapsed() - FDiskAt < kFreshMs) return;
    std::shared_ptr<TDiskQuery> query = FDiskQuery;
    if (query && query->path == FPath) {
        // Asked already and still out: no second wait for the same answer.
        bool done;
        {
            std::lock_guard guard(query->lock);
            done = query->done;
        }
        if (done) TakeDiskAnswer(query);
        return;
    }
    query = std::make_shared<TDiskQuery>();
    query->path = FPath;
    FDiskQuery = query;
    FLink->Start([query, link = FLink, probe = FDiskProbe] {
        if (probe) probe();
        qint64 free = 0, size = 0;
        const bool ok = ReadDiskSpace(query->path, free, size);
        {
            std::lock_guard guard(query->lock);
            query->ok = ok;
            query->free = free;
            query->size = size;
            query->done = true;
        }
        query->answered.notify_all();
        link->PostTo<TShellFileList>([query](TShellFileList *list) {
            if (query != list->FDiskQuery) return; // taken already
            list->TakeDiskAnswer(query);
            Q_EMIT list->diskSpaceChanged();
        });
    });
    bool done;
    {
        std::unique_lock guard(query->lock);
        done = query->answered.wait_for(guard, std::chrono::milliseconds(kWaitMs), [&] { return query->done; });
    }
    if (done) TakeDiskAnswer(query);
}

qint64 TShellFileList::DiskFree()
{
    if (!HasFileSystemPath()) return 0;
    QueryDiskSpace();
    return FDiskPath == FPath ? FDiskFree : 0;
}

qint64 TShellFileList::DiskSize()
{
    if (!HasFileSystemPath()) return 0;
    QueryDiskSpace();
    return FDiskPath == FPath ? FDiskSize : 0;
}

// ---- watchers ----

void TShellFileList::StopWatchers()
{
    if (FShFilesWatcher) FShFilesWatcher->SetPath(QString());
    if (FFilesInfoWatcher) FFilesInfoWatcher->SetPath(QString());
}

void TShellFileList::StartWatchers()
{
    const QString path = Path();
    if (FShFilesWatcher) FShFilesWatcher->SetPath(path);
    if (FFilesInfoWatcher) FFilesInfoWatcher->SetPath(path);
}

void TShellFileList::OnNamesChanged(QObject *, const QString &)
{
    if (FOwner->DragInProgress() || !FRootItemID) return;
    StartFill(false, true, FOwner->FocusedRow());
}

void TShellFileList::OnInfoChanged(QObject *, const QString &)
{
    if (FOwner->DragInProgress() || !FRootItemID || FPath.isEmpty()) return;
    if (FFillJob) return; // the refill under way reads everything afresh
    if (FStatJob) FStatJob->cancel = true;
    auto job = std::make_shared<TStatJob>();
    job->itemsSerial = FItemsSerial;
    job->path = FPath;
    job->items = FItems;
    for (const TShellFileItem *item : FItems) {
        const char *name;
        int length;
        // An entry without a plain name is skipped (empty name).
        if (ElementKind(item->PartItemID()) != ikTrashItem && ElementNameView(item->PartItemID(), name, length)
            && !std::memchr(name, 0, size_t(length)))
            job->names.append(name, size_t(length));
        job->names += '\0';
    }
    FStatJob = job;
    SetBusy();
    FLink->Start([job, link = FLink] {
        job->Run();
        link->PostTo<TShellFileList>([job](TShellFileList *list) { list->ApplyStat(job); });
    });
}

void TShellFileList::ApplyStat(const std::shared_ptr<TStatJob> &job)
{
    if (job != FStatJob) return;
    FStatJob.reset();
    if (job->gone) {
        FolderGone();
    } else if (job->itemsSerial == FItemsSerial && !job->cancel) {
        for (size_t i = 0; i < job->ok.size(); ++i)
            if (job->ok[i]) job->items[i]->UpdateFindData(job->data[i]);
        FOrdered = false; // the rows keep their places until the next sort
        FTotalSize = 0;
        FOwner->Repaint();
    }
    SetBusy();
}

void TShellFileList::OnWatcherTerminated(QObject *sender)
{
    // The thread ended on its own: forget it.
    for (TShFilesWatcher **w : {&FShFilesWatcher, &FFilesInfoWatcher}) {
        if (*w && *w == sender) {
            (*w)->Stop();
            (*w)->deleteLater();
            *w = nullptr;
        }
    }
}
