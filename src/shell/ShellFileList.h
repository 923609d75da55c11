#pragma once
// The file list model: the TShellFileItem entries of one folder, sorted by
// one of five columns, with the column layout kept across folders, size sums,
// free space, and the reactions to the two change watchers of the folder.
//
// The model never waits on the disk on the user-interface thread: a refill
// enumerates, stats, classifies and sorts on a worker thread and hands the
// result over in one batch; the model is busy meanwhile (IsBusy), and a newer
// refill or navigation cancels an older one. RefillNow/NavigateNow do the
// same work on the calling thread (tests, benchmarks). Re-reading find data
// after an information change and the free-space query also run on workers.
//
// A slow folder (a network mount, a cold disk) shows its rows early: when a
// navigation, or a refill of an empty list, has listed for about 100 ms, the
// rows found so far are appended (RowsAppended) and the rest follow in
// batches; they stay in the order they were found until the listing ends,
// when they are sorted keeping the selection and the focused item. A refill
// of a list that shows rows keeps them until the whole new list is in.
//
// The view (TShellListViewEx) plugs in through TShellFileListOwner: the
// model asks it for row state and settings and tells it what changed. The
// base class is a view-less owner, so the model can be used on its own.
//
// Items belong to the model: a pointer to one is valid until the next
// refill, navigation or removal of rows, which may come from the event loop
// (a watcher report, a finished worker). Keep rows, not items, across event
// loop turns (IndexOf finds an item's row while it lives).
//
// Threads: every public method is for the user-interface thread only.

#include "shell/ShellFileItem.h"
#include "shell/ShellIDList.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TItemStore;
class TOwnerLink;
class TShFilesWatcher;

// The five columns, in this order.
enum THeaderCaption { hcName = 0, hcSize, hcType, hcLastWrite, hcAttr };
constexpr int kHeaderCaptionCount = 5;
// "名前", "サイズ", "ファイルの種類", "更新日時", "属性".
QString HeaderCaptionText(int caption);

// One column as the model asks the view to make it.
struct TListColumn
{
    QString Caption;
    int Width = 0;
    bool RightAligned = false;
};

// What the model needs from its view. Every method is called on the
// user-interface thread. The defaults describe a view without rows or
// columns (IncludeHidden on, ShVirtuaItems itBitBucket and itNetWork).
class TShellFileListOwner
{
public:
    virtual ~TShellFileListOwner() = default;

    // False while the view's window does not exist or is being recreated:
    // navigation is ignored then.
    virtual bool WindowReady() const { return true; }
    virtual bool IncludeHidden() const { return true; }
    virtual TShVirtuaItems ShVirtuaItems() const { return {itBitBucket, itNetWork}; }
    virtual bool DragInProgress() const { return false; }

    // Rows.
    virtual void SetRowCount(int count) {}
    // Rows first .. first + count - 1 were added at the end (first is the
    // old row count); the rows before them, their selection and the focus
    // stay as they were.
    virtual void RowsAppended(int first, int count) { SetRowCount(first + count); }
    // The focused row, -1 for none.
    virtual int FocusedRow() const { return -1; }
    // Focuses the row (-1: no focus); does not scroll.
    virtual void SetFocusedRow(int row) {}
    // Scrolls the row into view (partly visible is enough).
    virtual void ScrollToRow(int row) {}
    virtual bool IsRowSelected(int row) const { return false; }
    virtual void SetRowSelected(int row, bool selected) {}
    virtual void SetAllRowsSelected(bool selected) {}
    // The selected rows in ascending order; the default asks row by row.
    virtual QList<int> SelectedRows(int rowCount) const;
    // Update bracket of the rows: the view raises OnShSelChange when the
    // outermost EndUpdate returns.
    virtual void BeginUpdate() {}
    virtual void EndUpdate() {}
    virtual void Repaint() {}

    // Columns.
    virtual int ColumnCount() const { return 0; }
    // The header order (column index at each position).
    virtual QList<int> ColumnOrder() const { return {}; }
    virtual int ColumnWidth(int column) const { return 0; }
    virtual int ViewWidth() const { return 0; }
    // Replaces every column by the given ones, then applies the header order.
    virtual void RebuildColumns(const QList<TListColumn> &columns, const QList<int> &order) {}

    // Events. ShFilter: once per enumerated item, accept starts true.
    virtual void ShFilter(TShellFileItem *item, bool &accept) {}
    // After every refill and after rows were removed.
    virtual void ShListChange() {}
    // The folder shown went away: the list is empty and has no folder; a
    // view with a linked tree points itself at the tree's folder.
    virtual void ShFolderGone() {}
};

// A filter over the listed items that can change without listing the folder
// again (the find bar): the items it rejects are kept aside, in list order,
// and become rows again when it lets them through. It acts after the owner's
// ShFilter, whose rejected items are gone for good.
class TFileRowFilter
{
public:
    virtual ~TFileRowFilter() = default;
    // Whether an item just listed is a row.
    virtual bool Accept(TShellFileItem *item) = 0;
    // keep[i] (0 or 1) for every items[i]: all items of the list, kept aside
    // or not, in list order. serial changes whenever the items or their
    // order change, so answers worked out per position may be kept until then.
    virtual void Apply(const std::vector<TShellFileItem *> &items, quint64 serial, std::vector<quint8> &keep) = 0;
    // True when every item is a row now (Refilter then has nothing to do
    // while nothing is set aside).
    virtual bool KeepsAll() const { return false; }
};

class TShellFileList : public QObject
{
    Q_OBJECT
public:
    // Without an owner the model works view-less. designing: no watchers.
    explicit TShellFileList(TShellFileListOwner *owner = nullptr, bool designing = false, QObject *parent = nullptr);
    ~TShellFileList() override;
    TShellFileList(const TShellFileList &) = delete;
    TShellFileList &operator=(const TShellFileList &) = delete;

    TShellFileListOwner *Owner() const { return FOwner; }

    // ---- items ----
    int Count() const { return int(FItems.size()); }
    // Nothing when out of range.
    TShellFileItem *FileItem(int index) const { return GetFileItem(index); }
    TShellFileItem *GetFileItem(int index) const;
    // The row of an item of this list, -1 otherwise.
    int IndexOf(const TShellFileItem *item) const;
    // Frees every item and resets the total size (the row count is the
    // caller's business).
    void Clear();
    // The model's own check, for tests: every item's row matches its index
    // and owner, every name key stored is the key of the item's name, and,
    // unless find data changed or an item was renamed since the last sort,
    // neighbouring rows are in the folder's order for the sort column.
    // Reports the first fault found with qWarning.
    bool IsConsistent() const;

    // ---- the folder ----
    PCItemIDList RootItemID() const { return FRootItemID; }
    // Made on first need: the desktop's list at level 1, else the parent.
    PCItemIDList ParentItemID();
    PCItemIDList PartItemID();
    // -1 without a folder.
    int Level() const { return ItemIDLevel(FRootItemID); }
    // The item-kind rules applied to the folder.
    TShItemIDType FolderType() const { return FFolderType; }
    // The folder's path: the desktop directory at level 0, "" outside the
    // file system.
    QString Path() const;
    QByteArray PathBytes() const { return FPath; }
    bool HasFileSystemPath() const { return !FPath.isEmpty(); }
    // The folder shown and the folder that contains it.
    PShellFolder ShellFolder() const;
    PShellFolder ParentShellFolder() const;

    // ---- navigation and refill ----
    // Points the model at a folder (the list is copied). Ignored while the
    // view's window is not ready. The refill runs on a worker.
    void Navigate(PCItemIDList absolute);
    // The same, synchronously; returns the number of items.
    int NavigateNow(PCItemIDList absolute);
    // Refills from the folder on a worker; the old rows stay until the new
    // ones arrive.
    void Refill();
    // Refills on the calling thread; returns the number of items.
    int RefillNow();
    // Waits at most ms for the refill under way and takes its rows at once,
    // as if it had been synchronous. False when there is none, it is not
    // done in time (it then arrives as usual) or it has shown rows early.
    bool WaitForRefill(int ms);
    // True while a refill or a find-data re-read is under way. A worker
    // stuck on a dead mount keeps it true until a newer request or
    // CancelRefill.
    bool IsBusy() const { return FFillJob != nullptr || FStatJob != nullptr; }
    // Drops the refill and re-read under way: the rows stay as they are,
    // the late result is thrown away and the watchers stay stopped until the
    // next refill.
    void CancelRefill();

    // ---- sorting ----
    bool OldSort() const { return FOldSort; }
    void SetOldSort(bool value) { FOldSort = value; }
    THeaderCaption SortType() const { return FSortType; }
    void SetSortType(THeaderCaption column) { FSortType = column; }
    // +1 ascending, -1 descending.
    int SortDirection(THeaderCaption column) const { return FSortArray[column]; }
    void SetSortDirection(THeaderCaption column, int direction) { FSortArray[column] = direction < 0 ? -1 : 1; }
    // Sorts the items by SortType (rows and selection are the caller's).
    void SortItems();
    // Re-sorts by a column keeping the selection and the focused item; does
    // nothing for hcAttr in a folder without a file-system path.
    void Sort(THeaderCaption column);

    // ---- selection and rows ----
    // The selection: parent = the folder, entries = the relative lists of
    // the selected rows in row order. The lists are copies owned by the
    // model's selection list, valid until the next call, whatever happens to
    // the items meanwhile.
    TShellIDList *SelectedIDList();
    // Frees the items of the selected rows and tells the view.
    void RemoveSelected();

    // ---- sizes ----
    // Sum of the item sizes, cached until the next refill or information
    // change; 0 outside the file system.
    qint64 GetTotalSize();
    // Free bytes available to the user and total bytes of the folder's
    // volume; 0 outside the file system or while unknown. Asked on a worker:
    // a folder on a dead mount gives the last known answer (or 0) after a
    // short wait, and diskSpaceChanged tells when a late answer came.
    qint64 DiskFree();
    qint64 DiskSize();

    // ---- watchers ----
    // Stop: both paths empty; start: both on the folder's path.
    void StopWatchers();
    void StartWatchers();
    TShFilesWatcher *ShFilesWatcher() const { return FShFilesWatcher; }
    TShFilesWatcher *FilesInfoWatcher() const { return FFilesInfoWatcher; }

    // ---- column layout kept across folders ----
    QList<int> ColumnOrder() const { return FColumnOrder; }
    QList<int> ColumnWidth() const { return FColumnWidth; }
    void SetColumnLayout(const QList<int> &order, const QList<int> &widths);

    // ---- the row filter ----
    // Not owned; it must outlive its use or be unset first. Setting one
    // changes no row until Refilter; unsetting makes every item a row again.
    void SetRowFilter(TFileRowFilter *filter);
    TFileRowFilter *RowFilter() const { return FRowFilter; }
    // Asks the row filter again about every item (rows and items set aside)
    // without listing the folder: the rows are replaced in list order, the
    // rows still shown keep their selection and the focus stays on its item
    // when that is still a row.
    void Refilter();
    // Items listed, rows and items set aside by the row filter.
    int AllCount() const { return FRowFilter ? int(FAll.size()) : Count(); }

    // Test seams: called on the worker once per enumerated entry, and
    // before a free-space query asks the file system.
    void SetEnumerationProbe(std::function<void()> probe) { FProbe = std::move(probe); }
    void SetDiskSpaceProbe(std::function<void()> probe) { FDiskProbe = std::move(probe); }

Q_SIGNALS:
    void busyChanged(bool busy);
    // A late free-space answer arrived.
    void diskSpaceChanged();
    // The system's limit of change watches is used up: this folder is not
    // watched and the view may offer a manual refresh.
    void watchLimitReached();

private:
    struct TFillJob;
    struct TFillBatch;
    struct TStatJob;
    struct TDiskQuery;

    void SetFolder(PCItemIDList absolute);
    // The common start of both navigations; returns the focused row before.
    int EnterFolder(PCItemIDList absolute);
    void FreeFolder();
    void SaveColumnLayout();
    void ApplyColumnLayout();
    std::shared_ptr<TFillJob> MakeFillJob(bool navigation, bool fromWatcher, int rememberedRow);
    void StartFill(bool navigation, bool fromWatcher, int rememberedRow);
    int RunFillNow(bool navigation, int rememberedRow);
    void ApplyFill(const std::shared_ptr<TFillJob> &job);
    // Early rows of a slow listing, and the end of such a listing.
    void ApplyBatch(const std::shared_ptr<TFillBatch> &batch);
    void FinishEarlyRows(const std::shared_ptr<TFillJob> &job);
    // Filters the items of a batch and appends the accepted ones with their
    // name keys; every item of items is taken.
    void AppendItems(std::vector<TShellFileItem *> &items, std::string &keys);
    // Sorts keeping the selected items selected and the focused item focused.
    void ResortKeepingSelection();
    void ApplyStat(const std::shared_ptr<TStatJob> &job);
    void FolderGone();
    void CancelJobs();
    void SetBusy();
    void ReleaseItemsInBackground();
    // Destroys the items and empties the model, returning their store's
    // memory for reuse (nothing when there was none).
    std::unique_ptr<TItemStore> DropItems();
    void KeepSpareStore(std::unique_ptr<TItemStore> store);
    void Renumber(int from = 0);
    void OnNamesChanged(QObject *sender, const QString &path);
    void OnInfoChanged(QObject *sender, const QString &path);
    void OnWatcherTerminated(QObject *sender);
    void QueryDiskSpace();
    void TakeDiskAnswer(const std::shared_ptr<TDiskQuery> &query);

    // Sort state, column layout, the folder, the selection and the watchers.
    bool FOldSort = false;
    THeaderCaption FSortType = hcName;
    int FSortArray[kHeaderCaptionCount] = {1, 1, 1, 1, 1};
    QList<int> FColumnOrder;
    QList<int> FColumnWidth;
    qint64 FTotalSize = 0;
    TShellFileListOwner *FOwner;
    PItemIDList FRootItemID = nullptr;
    PItemIDList FParentItemID = nullptr;
    PItemIDList FPartItemID = nullptr;
    TShellIDList2 *FShellIDList;
    TShFilesWatcher *FShFilesWatcher = nullptr;
    TShFilesWatcher *FFilesInfoWatcher = nullptr;

    std::vector<TShellFileItem *> FItems;
    // With a row filter: every item in list order (FItems is the part that
    // are rows); items set aside have FIndex -1. Empty without a filter.
    std::vector<TShellFileItem *> FAll;
    TFileRowFilter *FRowFilter = nullptr;
    quint64 FOrderSerial = 0; // changes whenever FAll or its order changes
    // Rebuilds FItems from FAll by each item's FIndex (-1: set aside).
    void RowsFromAll();
    std::unique_ptr<TItemStore> FStore;      // where FItems live
    std::unique_ptr<TItemStore> FSpareStore; // emptied memory for the next refill
    // The items' name sort keys, back to back (TShellFileItem::FKeyOffset).
    std::string FKeys;
    TShItemIDType FFolderType = itUnknown;
    QByteArray FPath;
    quint64 FItemsSerial = 0; // changes whenever the item set changes
    std::shared_ptr<TFillJob> FFillJob;
    // The listing whose rows are shown while it runs: its store holds them
    // until it ends (then FStore takes it over) or the rows go.
    std::shared_ptr<TFillJob> FEarlyJob;
    const TShellFileItem *FEarlyFocus = nullptr; // the item focused by the first batch
    std::shared_ptr<TStatJob> FStatJob;
    std::shared_ptr<TOwnerLink> FLink; // the workers' way back
    std::shared_ptr<TDiskQuery> FDiskQuery;
    PShellFolder FFolder; // the folder the items came from
    QByteArray FDiskPath; // what the free-space figures are of
    qint64 FDiskFree = 0;
    qint64 FDiskSize = 0;
    qint64 FDiskAt = -1; // FClock time of the answer, -1: none
    bool FBusy = false;
    bool FOrdered = false; // the rows are in the sort order (IsConsistent)
    std::function<void()> FProbe;
    std::function<void()> FDiskProbe;
    std::unique_ptr<TShellFileListOwner> FOwnOwner; // the view-less owner
    QElapsedTimer FClock;
};
