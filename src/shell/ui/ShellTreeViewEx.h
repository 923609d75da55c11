#pragma once
// The folder tree: the shell namespace with the desktop as its single root.
// Nodes are made when their parent is expanded and kept in the folder's own
// order; every expansion and every watcher report merges a node's children
// with a fresh listing (UpDateFolder). Selecting a node points the linked
// file list and address combo box at the folder, after the change delay.
// The tree keeps the window's back and forward lists, watches the folders of
// its expanded nodes and follows volumes coming and going.
//
// The disk is read on worker threads (ShellTreeLoader.h): an operation gives
// its listing a short time (WaitMilliseconds) and behaves as if synchronous
// when it arrives in time, which is the normal case; a listing that is late
// (a slow or dead mount) is merged when it arrives, and a navigation that
// waits for it (SetNameSpace, SetPath) is finished then, unless a newer one
// replaced it. The window never waits on the disk for longer than that.
//
// Ownership: the tree owns its nodes, each node its TShellFolderItem. The
// linked list and combo box are not owned; the links clear themselves when
// they go. Nodes handed out (Selected, FindNode, UndoList) are valid until
// the next merge, which may come from the event loop.
//
// User-interface thread only.

#include "shell/ItemIDList.h"
#include "shell/ShDirWatcher.h"
#include "shell/ShellFolderItem.h"
#include "shell/ShellTreeLoader.h"

#include <QHash>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

class QMenu;
class TBackgroundJobs;
class TDeviceChangeData;
class TShellComboBoxEx;
class TShellListViewEx;
class TShellTreeViewEx;
enum TShInvokeCommand : int;

enum TShDragState { dsNone, dsWaitDragging, dsRWaitDragging, dsDragging };

// One node of the tree; owns its item.
class TShellTreeNode : public QTreeWidgetItem, public TShellFolderNode
{
public:
    // Takes the item and becomes its owner (which sets the expand button and
    // the overlay from the item). The caller inserts the node.
    TShellTreeNode(TShellTreeViewEx *tree, TShellFolderItem *item);
    ~TShellTreeNode() override;

    TShellFolderItem *Data() const { return FData; }
    // A node is valid when it has an item with both lists.
    bool IsValid() const { return FData && FData->IsValid(); }
    // The tree's key of the node (never reused while the tree lives).
    quint64 Key() const { return FKey; }
    // Depth: 0 for the root (the desktop).
    int Level() const;
    TShellTreeNode *ParentNode() const { return static_cast<TShellTreeNode *>(QTreeWidgetItem::parent()); }
    TShellTreeNode *ChildNode(int index) const { return static_cast<TShellTreeNode *>(child(index)); }
    bool HasChildrenMark() const { return FHasChildren; }
    int OverlayIndex() const { return FOverlay; }
    // The text shown: the item's caption, with bytes that were not UTF-8
    // shown as U+FFFD.
    QString Text() const;
    // Tells the view that the caption or the icon changed.
    void Changed() { emitDataChanged(); }

    QVariant data(int column, int role) const override;

    void SetHasChildren(bool hasChildren) override;
    void SetOverlayIndex(int overlay) override;
    int AbsoluteIndex() const override;

private:
    TShellTreeViewEx *FTree;
    TShellFolderItem *FData;
    quint64 FKey;
    int FOverlay = -1;
    bool FHasChildren = false;
};

class TShellTreeViewEx : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TShellTreeViewEx(QWidget *parent = nullptr);
    ~TShellTreeViewEx() override;

    // ---- nodes ----
    TShellTreeNode *RootNode() const;
    TShellTreeNode *Selected() const;
    static TShellTreeNode *NodeOf(QTreeWidgetItem *item) { return static_cast<TShellTreeNode *>(item); }
    // The node of a key (TShellTreeNode::Key); nothing once it is gone.
    TShellTreeNode *NodeByKey(quint64 key) const { return FNodes.value(key); }
    // The node of an absolute list, expanding the nodes on the way; the
    // root when the whole list is not matched (or it is missing). pending,
    // when given, turns true when a listing on the way is late: the result
    // is then the root and the caller may try again when it came.
    TShellTreeNode *FindNode(PCItemIDList absolute, bool *pending = nullptr);
    // The node of an absolute list among the nodes that exist; nothing
    // otherwise. Never lists or expands.
    TShellTreeNode *FindExistingNode(PCItemIDList absolute) const;
    // Merges the node's children with a fresh listing. True when the
    // listing came in time (the merge is done); otherwise it is merged when
    // it arrives.
    bool UpDateFolder(TShellTreeNode *node);
    // Updates every visible node: expanded nodes and nodes with children are
    // merged, others get their expand button and overlay afresh.
    void RefreshFolder();
    // Selects the node as the user would (history, change delay).
    void SelectNode(TShellTreeNode *node);

    // ---- the folder shown ----
    // The selected folder's absolute list (the root's without a valid
    // selection).
    PCItemIDList NameSpace() const;
    // Selects the node of the list (nothing happens when it is selected
    // already). A list that cannot be found selects the root.
    void SetNameSpace(PCItemIDList absolute);
    // The selected folder's path ("" without a valid selection or for a
    // folder outside the file system).
    QString Path() const;
    // Selects a folder by path or by a parsing name ("trash:///",
    // "コンピューター"); the root when it cannot be found. The path is
    // checked on a worker: a path on a dead mount does not hold the window.
    void SetPath(const QString &path);
    // True while a navigation waits for a late listing.
    bool NavigationPending() const { return !FPendingNameSpace.IsNull() || FPathJobPending; }

    // ---- back and forward (at most MaxHistory entries each) ----
    static constexpr int MaxHistory = 9;
    // Index -1: one step; otherwise the position in the list to go to.
    // Result: whether the list still has entries.
    bool Undo(int Index = -1);
    bool Redo(int Index = -1);
    // Empties both lists (the window's history starts with its first folder).
    void ClearHistory();
    const QList<TShellTreeNode *> &UndoList() const { return FUndoList; }
    const QList<TShellTreeNode *> &RedoList() const { return FRedoList; }

    // ---- options ----
    bool IncludeHidden() const { return FIncludeHidden; }
    void SetIncludeHidden(bool value);
    TShVirtuaItems ShVirtuaItems() const { return FShVirtuaItems; }
    void SetShVirtuaItems(TShVirtuaItems value);
    bool Checkboxes() const { return FCheckboxes; }
    void SetCheckboxes(bool value);
    bool GetChecked(const TShellTreeNode *node) const;
    // Milliseconds between a selection change and its processing.
    int ChangeDelay() const { return FChangeDelay; }
    void SetChangeDelay(int ms);
    // Single-expand mode: a clicked node expands, nodes off its path
    // collapse, and the click is processed at once.
    bool AutoExpand() const { return FAutoExpand; }
    void SetAutoExpand(bool value) { FAutoExpand = value; }
    bool HotTrack() const { return FHotTrack; }
    void SetHotTrack(bool value);
    // Whether the root node may be collapsed (the main window forbids it).
    bool TopCollapsible() const { return FTopCollapsible; }
    void SetTopCollapsible(bool value);

    // ---- the navigation owner ----
    // With an owner, a folder the user selects is asked of the owner, who
    // shows it everywhere, the tree included (SetNameSpace); the tree no
    // longer points its linked list and combo box at it, and the
    // selections SetNameSpace makes are not reported back. A rename of the
    // selected folder (or one above it) is told by folderRenamed. Without
    // an owner (nullptr) the linked controls follow the tree.
    using TFolderRequest = std::function<void(PCItemIDList folder)>;
    void SetFolderRequest(TFolderRequest request) { FFolderRequest = std::move(request); }

    // ---- links ----
    // Linking a list gives it the tree as back reference, the tree's
    // ShVirtuaItems and IncludeHidden, and the tree's folder; the list then
    // follows every selection. The same for the combo box, which is rebuilt.
    // nullptr unlinks (the old control's back reference is cleared).
    TShellListViewEx *ShellListView() const;
    void SetShellListView(TShellListViewEx *list);
    TShellComboBoxEx *ShellComboBox() const;
    void SetShellComboBox(TShellComboBoxEx *combo);

    // ---- file commands ----
    // Runs a standard command on the selected folder with the tree as
    // owner; the desktop takes only icPaste, into its directory. Watchers
    // are off meanwhile. False when the command was refused or failed.
    bool InvokeCommand(TShInvokeCommand command);
    // The node's folder is cut to the clipboard (drawn ghosted until the
    // clipboard changes).
    bool IsCut(const TShellTreeNode *node) const;

    // ---- context menu (file commands plug in here) ----
    // The menu shown by ShowPopupMenu (not owned; forgotten when it goes).
    QMenu *ShellPopupMenu() const;
    void SetShellPopupMenu(QMenu *menu);
    // Shows the menu (or raises popupRequested without one) for the node
    // under the last right press, or the selected node from the keyboard.
    void ShowPopupMenu(QPoint globalPos);
    // The node the last context menu was opened for, until the next one.
    TShellTreeNode *PopupNode() const { return NodeByKey(FPopupKey); }

    // ---- watching ----
    TShDirWatcher *ShDirWatcher() const { return FShDirWatcher; }
    // Give the watcher no folders / the folders of the expanded nodes.
    void SuspendChangeNotify();
    void ResumeChangeNotify();
    // A volume came or went (the watcher's delayed event).
    void DeviceChange(const TDeviceChangeData &data);

    // ---- in-place rename ----
    // Outside a drag, for a node below the desktop whose entry may be
    // renamed.
    bool CanRename(const TShellTreeNode *node) const;
    // Opens the editor on the node (the selected one by default).
    bool BeginRename(TShellTreeNode *node = nullptr);
    bool IsEditing() const { return FEditing; }
    // Gives the node's entry the new name, never replacing an existing
    // entry. True when renamed; on failure the entry and the node stay as
    // they were and renameFailed tells why. error, when given, receives an
    // errno value (EINPROGRESS: the disk did not answer in time and the
    // result is applied when it comes).
    bool RenameNode(TShellTreeNode *node, const QString &newName, int *error = nullptr);

    // ---- busy state and closing ----
    // True while a listing or rename is still under way (late).
    bool IsBusy() const;
    // Drops every late listing and navigation: nodes stay as they are.
    void CancelBusy();
    // Whether the tree may close now.
    bool CanClose() const { return !IsBusy(); }

    // ---- drag state (drag and drop and the context menu build on it) ----
    TShDragState DragState() const { return FDragState; }
    void SetDragState(TShDragState state) { FDragState = state; }
    // The node under a pending click or the last right press.
    TShellTreeNode *DropHighlighted() const { return FDropHighlight; }
    void SetDropHighlighted(TShellTreeNode *node);

    // How long an operation waits for its listing before going on without
    // it. Tests may change it.
    static int WaitMilliseconds();
    static void SetWaitMilliseconds(int ms);
    // Test seam: runs on the worker before each listing and rename.
    void SetListingProbe(std::function<void()> probe) { FProbe = std::move(probe); }

Q_SIGNALS:
    // The selection was processed (after the change delay), before the
    // linked controls follow.
    void OnChange(TShellTreeNode *node);
    void busyChanged(bool busy);
    // An in-place edit started or ended.
    void editingChanged(bool editing);
    void renameFailed(const QString &oldName, const QString &newName, int error);
    // The back or forward list changed.
    void historyChanged();
    // The selected folder, or one above it, was renamed in place: its new
    // absolute list.
    void folderRenamed(PCItemIDList selected);
    // A drag may start from the node: the button that pressed it is still
    // down and the pointer moved past the drag threshold.
    void beginDrag(TShellTreeNode *node, Qt::MouseButton button);
    // A context menu is wanted for the node and no menu is set.
    void popupRequested(TShellTreeNode *node, QPoint globalPos);
    // inotify ran out of watches: some folders are not watched.
    void watchLimitReached();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void changeEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    friend class TShellTreeNode;
    struct TListingJob;

    quint64 RegisterNode(TShellTreeNode *node);
    void NodeGone(TShellTreeNode *node);
    void BuildRoot();
    TTreeListOptions ListOptions() const;
    // Lists the nodes on a worker; apply runs with the listings when they
    // came (at once when in time). True when they came in time.
    bool RunListings(std::vector<PTreeListing> listings, std::function<void(std::vector<PTreeListing> &)> apply);
    void MergeChildren(TShellTreeNode *node, TTreeListing &listing);
    void ApplyFresh(TShellTreeNode *node, TTreeListing &listing);
    // Deletes the node and its subtree; a selection inside moves to the
    // nearest existing parent first.
    void DeleteNode(TShellTreeNode *node);
    void DeleteChildren(TShellTreeNode *node);
    bool IsInside(const QTreeWidgetItem *node, const QTreeWidgetItem *ancestor) const;
    // Every node that is shown (its parents are expanded), in tree order;
    // expanded tells whether its children are shown.
    void ForEachShownNode(const std::function<void(TShellTreeNode *node, bool expanded)> &visit) const;
    bool ListingPending(quint64 key) const { return FPendingNodes.contains(key); }
    void AfterListing();
    void RetryPendingNavigation();

    void OnCurrentChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void OnExpanded(QTreeWidgetItem *item);
    void OnCollapsed(QTreeWidgetItem *item);
    void ProcessChange();
    void CollapseOffPath(TShellTreeNode *node);
    void AddToHistory(QList<TShellTreeNode *> &list, TShellTreeNode *node);
    void SetBusyState();

    void ScheduleWatchUpdate();
    void UpdateWatchedFolders();
    void OnWatcherReport();
    void OnDeviceDelay(TShDirWatcher::TShDelayData data);

    void ApplyRename(TShellTreeNode *node, PItemIDList newPart, int error, const QString &oldName,
                     const QString &newName);
    void PlaceAmongSiblings(TShellTreeNode *node);

    // Links: what the tree does to the linked controls.
    void LinkFollow(PCItemIDList absolute);
    void LinkRebuildCombo();
    void LinkListWatchers(bool on);
    // A rename ended (or was dropped): the watchers it turned off are on again.
    void RenameEnded();

    // Options and state, in the order of the component's fields.
    bool FIncludeHidden = true;
    bool FCheckboxes = false;
    bool FStateChange = false;
    TShDragState FDragState = dsNone;
    QPoint FDragStartPoint;
    bool FMenuHeld = false; // a right press's context menu waits for the release
    QPoint FHeldMenuPos;
    TShVirtuaItems FShVirtuaItems{itBitBucket, itNetWork};
    TShDirWatcher *FShDirWatcher = nullptr;
    TShellTreeNode *FUndoItem = nullptr;
    QList<TShellTreeNode *> FUndoList;
    QList<TShellTreeNode *> FRedoList;
    QPointer<TShellComboBoxEx> FShellComboBox;
    QPointer<TShellListViewEx> FShellListView;

    int FChangeDelay = 0;
    TFolderRequest FFolderRequest;
    bool FOwnerSelects = false; // the selection comes from SetNameSpace under an owner
    bool FAutoExpand = false;
    bool FHotTrack = false;
    bool FTopCollapsible = true;
    TShellTreeNode *FDropHighlight = nullptr;
    QPointer<QMenu> FShellPopupMenu;
    quint64 FPopupKey = 0;

    QHash<quint64, TShellTreeNode *> FNodes;
    QSet<const QTreeWidgetItem *> FLiveNodes; // to recognise a node that is gone by its address
    quint64 FNextKey = 1;
    QHash<quint64, int> FPendingNodes;           // nodes whose listing is late (count of jobs)
    std::unique_ptr<TBackgroundJobs> FJobs;      // listings, paths, renames: the busy state
    std::unique_ptr<TBackgroundJobs> FWatchJobs; // checks of the watched folders
    TItemIDList FPendingNameSpace;
    quint64 FPathSerial = 0; // the newest SetPath
    int FRenamesPending = 0; // renames under way: the watchers are off until each ends
    bool FPathJobPending = false;
    bool FBusy = false;
    bool FDestroying = false;
    bool FMerging = false;    // selection moves made by a merge
    bool FReordering = false; // taking a node out and back in
    bool FChangeNow = false;  // process the next change without delay
    bool FEditing = false;
    bool FWatchSuspended = false;
    quint64 FWatchSerial = 0;
    QTimer FChangeTimer;
    QTimer FWatchTimer;
    QTimer FRenameClick;
    quint64 FRenameClickKey = 0;
    std::function<void()> FProbe;
};
