/*
 * Shows the folder hierarchy as a tree widget whose items each own one folder item and are
 * registered under a numeric key, so queued and worker callbacks look nodes up by key and find
 * nothing once a node is gone. Folder listings, path parsing and renames run as background jobs
 * that are waited on briefly; when they finish late, their completion runs afterwards and the tree
 * counts as busy meanwhile. A finished listing is merged into a node's children by walking both in
 * sort order. A change of the current node feeds the back and forward history and then either the
 * linked list view and combo box or the owner's folder request. A watcher on the expanded folders
 * and device events trigger fresh listings.
 */
#include "shell/ui/ShellTreeViewEx.h"

#include "shell/BackgroundJobs.h"
#include "shell/FileOperation.h"
#include "shell/IconCache.h"
#include "shell/ShellIDList.h"
#include "shell/ShellNamespace.h"
#include "shell/ui/NotifyPause.h"
#include "shell/ui/ShellClipboard.h"
#include "shell/ui/ShellComboBoxEx.h"
#include "shell/ui/ShellCtrlList.h"
#include "shell/ui/ShellDrop.h"
#include "shell/ui/ShellListViewEx.h"
#include "shell/ui/ShellPopupMenu.h"
#include "util/PathText.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QHash>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QTreeWidgetItemIterator>

#include <atomic>
#include <cerrno>

namespace {

// Shared by every tree in the process; atomic so it can be read from any thread.
std::atomic<int> g_waitMs{250};

// Icons of the icon cache's entries, made once per index.
QIcon IconOfIndex(int index)
{
    // One cache for the whole process, filled on first use of each index; a negative index gives a
    // null icon that is not stored.
    static QHash<int, QIcon> icons;
    if (index < 0) return {};
    auto it = icons.find(index);
    if (it != icons.end()) return *it;
    TIconCache &cache = TIconCache::Instance();
    QIcon icon = QIcon::fromTheme(cache.IconName(index));
    // Lookup order: the theme icon of the index, then its fallback name, then the style's folder
    // icon, so a shown node never lacks an icon.
    if (icon.isNull() && !cache.FallbackName(index).isEmpty()) icon = QIcon::fromTheme(cache.FallbackName(index));
    if (icon.isNull()) icon = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    icons.insert(index, icon);
    return icon;
}

QIcon OverlayIcon(int overlay)
{
    static const QIcon share = QIcon::fromTheme(QStringLiteral("emblem-shared"));
    static const QIcon link = [] {
        QIcon icon = QIcon::fromTheme(QStringLiteral("emblem-symbolic-link"));
        return icon.isNull() ? QApplication::style()->standardIcon(QStyle::SP_FileLinkIcon) : icon;
    }();
    // Only 0 and 1 have emblems; any other overlay value paints nothing.
    return overlay == 0 ? share : overlay == 1 ? link : QIcon();
}

// Bytes of a name that are not UTF-8 are kept as U+DC80..U+DCFF; they are
// shown as the replacement character.
QString ShownText(QString text)
{
    // Only the displayed text changes; the edit role keeps the raw caption, so a rename compares
    // against the real name.
    for (QChar &c : text)
        if (c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF) c = QChar(0xFFFD);
    return text;
}

// Paints the overlay over the icon and leads the in-place editor to the
// tree's rename instead of the model.
class TShellTreeDelegate : public QStyledItemDelegate
{
public:
    // FTree is the tree this delegate serves; it is also the delegate's Qt parent.
    TShellTreeDelegate(TShellTreeViewEx *tree) : QStyledItemDelegate(tree), FTree(tree) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        TShellTreeNode *node = TShellTreeViewEx::NodeOf(FTree->itemFromIndex(index));
        if (!node || node->OverlayIndex() < 0) return;
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget *widget = opt.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        // The overlay takes the lower-left corner of the icon's rectangle, half its width but at
        // least 8 pixels: a 16-pixel icon gets an 8-pixel emblem at its bottom-left.
        const QRect icon = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &opt, widget);
        const int size = qMax(8, icon.width() / 2);
        const QRect at(icon.left(), icon.bottom() - size + 1, size, size);
        OverlayIcon(node->OverlayIndex()).paint(painter, at);
    }

    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The node under a pending click or a right press looks selected.
        TShellTreeNode *node = TShellTreeViewEx::NodeOf(FTree->itemFromIndex(index));
        if (node && node == FTree->DropHighlighted()) option->state |= QStyle::State_Selected;
        if (node && FTree->IsCut(node)) {
            // Cut to the clipboard: ghosted until the clipboard changes.
            option->palette.setColor(QPalette::Text, option->palette.color(QPalette::Disabled, QPalette::Text));
            const QSize size = option->decorationSize;
            // The icon is replaced by its disabled-mode pixmap at the decoration size.
            option->icon = QIcon(option->icon.pixmap(size, QIcon::Disabled));
        }
    }

    // The column is sized to its contents, so every layout asks each row
    // for its size; laying out the same names again and again was the
    // larger part of the tree's cost at start-up. Sizes depend only on the
    // text while font and icon size stay the same.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QStyle *style = option.widget ? option.widget->style() : nullptr;
        // Any change of font, icon size or style empties the cache, since every stored size was
        // measured under the old values.
        if (option.font != FSizeFont || option.decorationSize != FSizeIcon || style != FSizeStyle) {
            FSizes.clear();
            FSizeFont = option.font;
            FSizeIcon = option.decorationSize;
            FSizeStyle = style;
        }
        const QString text = index.data(Qt::DisplayRole).toString();
        // Rows are keyed by their display text only, so two nodes with the same name share one
        // measured size.
        if (const auto it = FSizes.constFind(text); it != FSizes.cend()) return *it;
        const QSize size = QStyledItemDelegate::sizeHint(option, index);
        // At 8192 names the cache is emptied as a whole rather than trimmed.
        if (FSizes.size() >= 8192) FSizes.clear();
        FSizes.insert(text, size);
        return size;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *line = qobject_cast<QLineEdit *>(editor);
        TShellTreeNode *node = TShellTreeViewEx::NodeOf(FTree->itemFromIndex(index));
        // The editor starts with the raw caption, not the display text, and with all of it
        // selected.
        if (!line || !node || !node->Data()) return;
        line->setText(node->Data()->Caption());
        line->selectAll();
    }

    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        auto *line = qobject_cast<QLineEdit *>(editor);
        TShellTreeNode *node = TShellTreeViewEx::NodeOf(FTree->itemFromIndex(index));
        if (!line || !node || !node->Data()) return;
        const QString text = line->text();
        // Nothing is written to the model: an empty or unchanged name ends the edit silently.
        if (text.isEmpty() || text == node->Data()->Caption()) return;
        // Run after the editor has closed: the rename may reorder the nodes.
        const quint64 key = node->Key();
        QMetaObject::invokeMethod(
            FTree,
            [tree = FTree, key, text] {
                // The key is looked up again when the queued call runs, because the node may have
                // been deleted meanwhile.
                if (TShellTreeNode *n = tree->NodeByKey(key)) tree->RenameNode(n, text);
            },
            Qt::QueuedConnection);
    }

private:
    TShellTreeViewEx *FTree;
    mutable QHash<QString, QSize> FSizes;
    mutable QFont FSizeFont;
    mutable QSize FSizeIcon;
    mutable const QStyle *FSizeStyle = nullptr;
};

} // namespace

// ---- nodes --------------------------------------------------------------------

TShellTreeNode::TShellTreeNode(TShellTreeViewEx *tree, TShellFolderItem *item)
    : FTree(tree), FData(item), FKey(tree->RegisterNode(this))
{
    // The key was taken in the initializer list, so the node is already known to the tree; it can
    // be checked only while the tree shows check boxes.
    setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
             | (tree->Checkboxes() ? Qt::ItemIsUserCheckable : Qt::NoItemFlags));
    if (tree->Checkboxes()) setCheckState(0, Qt::Unchecked);
    // The folder item is told which node holds it.
    if (FData) FData->SetOwner(this);
}

TShellTreeNode::~TShellTreeNode()
{
    // The tree drops the node from its key table, history and highlight before the owned folder
    // item is deleted.
    FTree->NodeGone(this);
    delete FData;
}

int TShellTreeNode::Level() const
{
    // Counts the ancestors: the root is level 0, its children level 1.
    int level = 0;
    for (const QTreeWidgetItem *p = QTreeWidgetItem::parent(); p; p = p->parent()) ++level;
    return level;
}

QString TShellTreeNode::Text() const
{
    return FData ? ShownText(FData->Caption()) : QString();
}

QVariant TShellTreeNode::data(int column, int role) const
{
    // Other columns, and nodes without data, use the stored item data.
    if (column != 0 || !FData) return QTreeWidgetItem::data(column, role);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole: return Text();
    case Qt::EditRole: return FData->Caption();
    // The selected node asks for its selected image, the others for the normal one.
    case Qt::DecorationRole: return IconOfIndex(isSelected() ? FData->SelectedIndex() : FData->ImageIndex());
    default: return QTreeWidgetItem::data(column, role);
    }
}

void TShellTreeNode::SetHasChildren(bool hasChildren)
{
    // Nothing changes only when the mark is the same and the policy was already set by this
    // method; a node without children gets the policy that shows no button while childless.
    if (hasChildren == FHasChildren && childIndicatorPolicy() != QTreeWidgetItem::DontShowIndicator) return;
    FHasChildren = hasChildren;
    setChildIndicatorPolicy(hasChildren ? QTreeWidgetItem::ShowIndicator
                                        : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void TShellTreeNode::SetOverlayIndex(int overlay)
{
    if (overlay == FOverlay) return;
    FOverlay = overlay;
    // A node not yet in a tree is not repainted.
    if (treeWidget()) emitDataChanged();
}

int TShellTreeNode::AbsoluteIndex() const
{
    // The position in a depth-first walk of all items, collapsed ones included, so this costs a
    // full walk; -1 outside a tree.
    QTreeWidget *tree = treeWidget();
    if (!tree) return -1;
    int index = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it, ++index)
        if (*it == this) return index;
    return -1;
}

// ---- the tree -----------------------------------------------------------------

int TShellTreeViewEx::WaitMilliseconds()
{
    return g_waitMs.load();
}
void TShellTreeViewEx::SetWaitMilliseconds(int ms)
{
    // Negative waits become zero.
    g_waitMs.store(qMax(0, ms));
}

// FJobs runs listings, path parsing and renames, and is what IsBusy counts; FWatchJobs runs only
// the watcher's folder checks, so those never make the tree look busy.
TShellTreeViewEx::TShellTreeViewEx(QWidget *parent)
    : QTreeWidget(parent), FJobs(std::make_unique<TBackgroundJobs>(this)),
      FWatchJobs(std::make_unique<TBackgroundJobs>(this))
{
    setObjectName(QStringLiteral("ShellTreeViewEx"));
    setColumnCount(1);
    setHeaderHidden(true);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Only the edit key opens the editor directly; a slow second click starts it through the
    // rename timer below.
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    setExpandsOnDoubleClick(true);
    setAnimated(false);
    setItemDelegate(new TShellTreeDelegate(this));
    setAccessibleName(QStringLiteral("フォルダツリー"));

    FChangeTimer.setSingleShot(true);
    connect(&FChangeTimer, &QTimer::timeout, this, &TShellTreeViewEx::ProcessChange);
    FWatchTimer.setSingleShot(true);
    connect(&FWatchTimer, &QTimer::timeout, this, &TShellTreeViewEx::UpdateWatchedFolders);
    FRenameClick.setSingleShot(true);
    connect(&FRenameClick, &QTimer::timeout, this, [this] {
        // Renames only if the clicked node still exists and is still current when the double-click
        // interval has passed.
        if (TShellTreeNode *node = NodeByKey(FRenameClickKey); node && node == Selected()) BeginRename(node);
    });

    // Cut folders are drawn ghosted until the clipboard changes.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, viewport(), qOverload<>(&QWidget::update));
    connect(this, &QTreeWidget::currentItemChanged, this, &TShellTreeViewEx::OnCurrentChanged);
    connect(this, &QTreeWidget::itemExpanded, this, &TShellTreeViewEx::OnExpanded);
    connect(this, &QTreeWidget::itemCollapsed, this, &TShellTreeViewEx::OnCollapsed);

    // The watcher starts with no folders and reports directory name changes only.
    FShDirWatcher = new TShDirWatcher({}, FILE_NOTIFY_CHANGE_DIR_NAME, this);
    connect(FShDirWatcher, &TShDirWatcher::OnChangeNotify, this, &TShellTreeViewEx::OnWatcherReport);
    connect(FShDirWatcher, &TShDirWatcher::OnDelay, this,
            [this](QObject *, TShDirWatcher::TShDelayData data) { OnDeviceDelay(std::move(data)); });
    connect(FShDirWatcher, &TShDirWatcher::watchLimitReached, this, &TShellTreeViewEx::watchLimitReached);

    TShellCtrlList::Instance().AddTree(this);
    // The root exists before watching resumes, so the first watch update already has a node to
    // walk.
    BuildRoot();
    ResumeChangeNotify();
}

TShellTreeViewEx::~TShellTreeViewEx()
{
    // Set first: NodeGone then skips history bookkeeping and OnCurrentChanged ignores the changes
    // that clear() causes.
    FDestroying = true;
    SetShellListView(nullptr);
    SetShellComboBox(nullptr);
    TShellCtrlList::Instance().Remove(this);
    FShDirWatcher->Stop();
    FChangeTimer.stop();
    // The job queues go before the nodes, so no late completion can touch a deleted node.
    FJobs.reset(); // no listing arrives any more
    FWatchJobs.reset();
    FPendingNameSpace.Reset();
    clear();
}

quint64 TShellTreeViewEx::RegisterNode(TShellTreeNode *node)
{
    // Keys only increase, so a key is never reused for a later node.
    const quint64 key = FNextKey++;
    FNodes.insert(key, node);
    FLiveNodes.insert(node);
    return key;
}

void TShellTreeViewEx::NodeGone(TShellTreeNode *node)
{
    FNodes.remove(node->Key());
    FLiveNodes.remove(node);
    if (FDestroying) return;
    // A deleted node is taken out of both history lists and every pointer field; historyChanged is
    // emitted only when a list actually lost an entry.
    const bool history = FUndoList.removeAll(node) + FRedoList.removeAll(node) > 0;
    if (FUndoItem == node) FUndoItem = nullptr;
    if (FDropHighlight == node) FDropHighlight = nullptr;
    if (history) Q_EMIT historyChanged();
}

void TShellTreeViewEx::BuildRoot()
{
    // The desktop: the empty list as both lists; its path is the desktop
    // directory's.
    auto *root = new TShellTreeNode(this, new TShellFolderItem(nullptr, AllocItemID(2), AllocItemID(2)));
    root->SetHasChildren(true);
    addTopLevelItem(root);
    root->setExpanded(true);
    // FChangeNow makes the first selection processed at once instead of after the change delay.
    FChangeNow = true;
    setCurrentItem(root);
    FChangeNow = false;
}

TShellTreeNode *TShellTreeViewEx::RootNode() const
{
    return topLevelItemCount() ? NodeOf(topLevelItem(0)) : nullptr;
}

TShellTreeNode *TShellTreeViewEx::Selected() const
{
    return NodeOf(currentItem());
}

TTreeListOptions TShellTreeViewEx::ListOptions() const
{
    // Copied by value into each worker, so the worker never reads the tree's fields.
    TTreeListOptions options;
    options.IncludeHidden = FIncludeHidden;
    options.Virtuals = FShVirtuaItems;
    return options;
}

bool TShellTreeViewEx::IsInside(const QTreeWidgetItem *node, const QTreeWidgetItem *ancestor) const
{
    // A node counts as inside itself.
    for (const QTreeWidgetItem *p = node; p; p = p->parent())
        if (p == ancestor) return true;
    return false;
}

// ---- listings -------------------------------------------------------------------

struct TShellTreeViewEx::TListingJob
{
    // Shared between the worker and the completion, so the listings outlive the tree's job if that
    // job is dropped.
    std::vector<PTreeListing> listings;
};

bool TShellTreeViewEx::RunListings(std::vector<PTreeListing> listings,
                                   std::function<void(std::vector<PTreeListing> &)> apply)
{
    auto job = std::make_shared<TListingJob>();
    job->listings = std::move(listings);
    QList<quint64> keys;
    // The node keys are copied out before the listings move into the shared job, for counting
    // pending listings.
    for (const PTreeListing &l : job->listings) keys.append(l->Node);
    const TTreeListOptions options = ListOptions();
    auto finish = [this, job, keys, apply] {
        // Each node's pending count is lowered, and removed at zero, before the results are
        // applied, so apply may list the same node again.
        for (quint64 key : keys)
            if (--FPendingNodes[key] <= 0) FPendingNodes.remove(key);
        apply(job->listings);
        job->listings.clear();
        SetBusyState();
        AfterListing();
    };
    for (quint64 key : keys) ++FPendingNodes[key];
    // The worker captures the job, the options and the probe, not the tree, and checks stop before
    // each folder.
    auto work = [job, options, probe = FProbe](const std::atomic_bool &stop) {
        for (PTreeListing &l : job->listings) {
            if (stop) break;
            if (probe) probe();
            ListTreeFolder(*l, options, stop);
        }
    };
    TBackgroundJobs::PJob started = FJobs->Start(work, finish);
    // Finished within the wait: the completion runs here and true is returned; otherwise it runs
    // when the job ends, and the tree shows itself busy until then.
    if (FJobs->Wait(started, WaitMilliseconds())) {
        finish();
        return true;
    }
    SetBusyState();
    return false;
}

bool TShellTreeViewEx::UpDateFolder(TShellTreeNode *node)
{
    if (!node || !node->IsValid()) return false;
    // One listing at a time per node: a folder that does not answer is not
    // asked again and again.
    if (ListingPending(node->Key())) return false;
    std::vector<PTreeListing> listings;
    listings.push_back(std::make_unique<TTreeListing>(node->Key(), node->Data()->RootItemID(), true));
    return RunListings(std::move(listings), [this](std::vector<PTreeListing> &done) {
        if (TShellTreeNode *n = NodeByKey(done.front()->Node)) MergeChildren(n, *done.front());
    });
}

void TShellTreeViewEx::RefreshFolder()
{
    std::vector<PTreeListing> listings;
    ForEachShownNode([&](TShellTreeNode *node, bool expanded) {
        if (!node->IsValid() || ListingPending(node->Key())) return;
        // Expanded nodes and nodes with children are enumerated and merged; the others only
        // refresh their own attributes, such as the has-children mark and overlay.
        const bool merge = expanded || node->childCount() > 0;
        listings.push_back(std::make_unique<TTreeListing>(node->Key(), node->Data()->RootItemID(), merge));
    });
    if (listings.empty()) return;
    RunListings(std::move(listings), [this](std::vector<PTreeListing> &done) {
        // In tree order: a merge may take away nodes listed after it.
        for (PTreeListing &l : done) {
            TShellTreeNode *node = NodeByKey(l->Node);
            if (!node) continue;
            if (l->Enumerate) MergeChildren(node, *l);
            else ApplyFresh(node, *l);
        }
    });
}

void TShellTreeViewEx::ForEachShownNode(const std::function<void(TShellTreeNode *, bool)> &visit) const
{
    // By model index: asking an item whether it is expanded looks for it
    // among its siblings, which over thousands of nodes adds up.
    QAbstractItemModel *m = model();
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        const int rows = m->rowCount(parent);
        for (int row = 0; row < rows; ++row) {
            const QModelIndex index = m->index(row, 0, parent);
            TShellTreeNode *node = NodeOf(itemFromIndex(index));
            // A node counts as expanded only when it has children, and only expanded nodes are
            // descended into, so nodes under collapsed ones are never visited. Every item is taken
            // to be a shell node.
            const bool expanded = node->childCount() > 0 && isExpanded(index);
            visit(node, expanded);
            if (expanded) walk(index);
        }
    };
    walk(QModelIndex());
}

void TShellTreeViewEx::ApplyFresh(TShellTreeNode *node, TTreeListing &listing)
{
    // A node that already has children keeps its data; only a childless one takes the fresh
    // attributes.
    if (!listing.Fresh || node->childCount() > 0) return;
    node->Data()->TakeNodeAttributes(*listing.Fresh);
    node->Data()->SetOwner(node);
}

void TShellTreeViewEx::MergeChildren(TShellTreeNode *node, TTreeListing &listing)
{
    // The flag is saved and restored, so a merge started inside another leaves the outer one still
    // marked.
    const bool merging = FMerging;
    FMerging = true;
    setUpdatesEnabled(false);
    PShellFolder folder = listing.Folder;
    // First decide, walking the nodes and the sorted items together: which
    // nodes stay, which go, and which new items go before each staying node
    // (or at the end). Then change the tree: nodes are inserted in runs, so
    // a folder of thousands of sub-folders is not inserted one row at a time.
    QList<TShellTreeNode *> gone;
    QList<QPair<TShellTreeNode *, std::vector<TShellFolderItem *>>> runs; // before node (nullptr: the end)
    std::vector<TShellFolderItem *> run;
    int cursor = 0;
    const int count = node->childCount();
    for (TShellFolderItem *&item : listing.Items) {
        // Example: children A C D, sorted items A B D E. A matches and stays; C comes after B, so
        // B joins the run; C comes before D, so C goes; D matches and the run B is placed before
        // D; E meets no child and runs to the end. The result is A B D E.
        for (;;) {
            TShellTreeNode *child = cursor < count ? node->ChildNode(cursor) : nullptr;
            if (!child) {
                run.push_back(item);
                // The new node will own this item and its destructor deletes it, so the slot in
                // the listing is nulled.
                item = nullptr;
                break;
            }
            if (!child->IsValid()) { // a node without data goes
                gone.append(child);
                ++cursor;
                continue;
            }
            const TItemIDCompare r = CompareItemIDs(child->Data()->PartItemID(), item->PartItemID(), folder.data());
            if (r == icSame) {
                // The node keeps its item; a node without children takes the
                // fresh has-children mark and overlay.
                if (child->childCount() == 0) {
                    child->Data()->TakeNodeAttributes(*item);
                    child->Data()->SetOwner(child);
                }
                if (!run.empty()) runs.append({child, std::move(run)});
                run.clear();
                ++cursor;
                break;
            }
            if (r == icAfter) {
                run.push_back(item);
                item = nullptr;
                break;
            }
            gone.append(child); // before the item, or the comparison failed
            ++cursor;
        }
    }
    // Children left after the last item are not in the folder any more.
    for (; cursor < count; ++cursor) gone.append(node->ChildNode(cursor));
    if (!run.empty()) runs.append({nullptr, std::move(run)});

    // Deletions come first; the anchors of the runs are staying nodes, and their position is found
    // at insertion time, so earlier runs shifting rows do no harm.
    for (TShellTreeNode *child : gone) DeleteNode(child);
    for (auto &[before, items] : runs) {
        QList<QTreeWidgetItem *> nodes;
        nodes.reserve(qsizetype(items.size()));
        for (TShellFolderItem *item : items) nodes.append(new TShellTreeNode(this, item));
        node->insertChildren(before ? node->indexOfChild(before) : node->childCount(), nodes);
    }
    // A folder without sub-folders shows no expand button.
    if (node->childCount() == 0 && node != RootNode()) {
        node->SetHasChildren(false);
        if (node->isExpanded()) node->setExpanded(false);
    } else if (node->childCount() > 0) {
        node->SetHasChildren(true);
    }
    setUpdatesEnabled(true);
    FMerging = merging;
    ScheduleWatchUpdate();
}

void TShellTreeViewEx::DeleteNode(TShellTreeNode *node)
{
    if (!node) return;
    // When the current node is this node or lies below it, the parent is selected before deletion,
    // so the current item never points into deleted nodes.
    if (QTreeWidgetItem *current = currentItem(); current && IsInside(current, node)) {
        // The selection goes to the nearest node that stays.
        TShellTreeNode *parent = node->ParentNode();
        if (parent) SelectNode(parent);
    }
    delete node;
}

void TShellTreeViewEx::DeleteChildren(TShellTreeNode *node)
{
    while (node->childCount() > 0) DeleteNode(node->ChildNode(node->childCount() - 1));
}

void TShellTreeViewEx::AfterListing()
{
    RetryPendingNavigation();
}

void TShellTreeViewEx::SetBusyState()
{
    const bool busy = IsBusy();
    // busyChanged is emitted only when the state actually changes.
    if (busy == FBusy) return;
    FBusy = busy;
    if (busy) viewport()->setCursor(Qt::BusyCursor);
    else viewport()->unsetCursor();
    Q_EMIT busyChanged(busy);
}

bool TShellTreeViewEx::IsBusy() const
{
    return FJobs && FJobs->Pending() > 0;
}

void TShellTreeViewEx::CancelBusy()
{
    // Late jobs are let go: their threads end on their own (or never, on a
    // dead mount) and their results are dropped.
    FJobs = std::make_unique<TBackgroundJobs>(this);
    // Pending counts, a waiting navigation and rename counts are cleared so nodes can be listed
    // again and the watchers come back; the path serial moves on so a late path answer is ignored.
    FPendingNodes.clear();
    FPendingNameSpace.Reset();
    while (FRenamesPending > 0) RenameEnded();
    FPathJobPending = false;
    ++FPathSerial;
    SetBusyState();
}

// ---- finding nodes ----------------------------------------------------------------

TShellTreeNode *TShellTreeViewEx::FindNode(PCItemIDList absolute, bool *pending)
{
    // Walks the list one element at a time down the children, which are in sort order: a child
    // sorting before the element moves on to the next sibling. A parent is listed once more at
    // most per level. When a listing is still running, pending is set and the root returned so the
    // caller can retry.
    if (pending) *pending = false;
    TShellTreeNode *root = RootNode();
    // A null list, an empty list or a tree without root gives the root, which stands for the
    // desktop.
    if (!absolute || !root || ItemIDCount(absolute) == 0) return root;

    // The first child of a node, listing the node when it has none yet.
    auto firstChild = [&](TShellTreeNode *node) -> TShellTreeNode * {
        if (node->childCount() == 0) {
            // When the node cannot be listed now, pending is reported only if its listing is
            // actually still running.
            if (ListingPending(node->Key()) || !UpDateFolder(node)) {
                if (ListingPending(node->Key()) && pending) *pending = true;
                return nullptr;
            }
        }
        return node->childCount() ? node->ChildNode(0) : nullptr;
    };

    TShellTreeNode *parent = root;
    TShellTreeNode *child = firstChild(root);
    PCItemIDList element = absolute;
    bool listedAgain = false;
    for (;;) {
        TItemIDCompare r = icBefore;
        if (child && child->IsValid()) {
            PItemIDList current = CopyFirstItemID(element);
            r = CompareItemIDs(child->Data()->PartItemID(), current, child->Data()->GetShellFolder().data());
            FreeItemID(current);
            if (r == icSame) {
                element = NextItemID(element);
                if (!element) return child;
                parent = child;
                // Expanding runs OnExpanded, which lists the folder.
                if (!child->isExpanded()) child->setExpanded(true); // lists it
                if (pending && ListingPending(child->Key())) {
                    *pending = true;
                    return root;
                }
                child = firstChild(parent);
                listedAgain = false;
                continue;
            }
            // A failed comparison ends the search with the root.
            if (r == icFailed) break;
            if (r == icBefore) {
                const int at = parent->indexOfChild(child);
                if (at + 1 < parent->childCount()) {
                    child = parent->ChildNode(at + 1);
                    continue;
                }
            }
        }
        // Not among the children as they were listed: the folder may be new
        // (the watcher reports a while after the change), so the parent is
        // listed once more.
        if (listedAgain) break;
        listedAgain = true;
        if (!UpDateFolder(parent)) {
            if (pending && ListingPending(parent->Key())) *pending = true;
            break;
        }
        child = parent->childCount() ? parent->ChildNode(0) : nullptr;
    }
    return root;
}

TShellTreeNode *TShellTreeViewEx::FindExistingNode(PCItemIDList absolute) const
{
    TShellTreeNode *node = RootNode();
    if (!absolute || !node) return nullptr;
    // Never lists anything: only nodes already present are compared, and any element without a
    // matching child gives null. An empty list gives the root, since the loop does not run.
    for (PCItemIDList element = ItemIDCount(absolute) ? absolute : nullptr; element; element = NextItemID(element)) {
        PItemIDList current = CopyFirstItemID(element);
        TShellTreeNode *found = nullptr;
        for (int i = 0; i < node->childCount() && !found; ++i) {
            TShellTreeNode *child = node->ChildNode(i);
            if (child->IsValid()
                && CompareItemIDs(child->Data()->PartItemID(), current, child->Data()->GetShellFolder().data())
                       == icSame)
                found = child;
        }
        FreeItemID(current);
        if (!found) return nullptr;
        node = found;
    }
    return node;
}

// ---- the folder shown ---------------------------------------------------------------

PCItemIDList TShellTreeViewEx::NameSpace() const
{
    TShellTreeNode *node = Selected();
    // An invalid or missing selection falls back to the root.
    if (!node || !node->IsValid()) node = RootNode();
    return node && node->Data() ? node->Data()->RootItemID() : nullptr;
}

void TShellTreeViewEx::SetNameSpace(PCItemIDList absolute)
{
    TShellTreeNode *selected = Selected();
    // Already showing that folder: only a waiting navigation is dropped; the level comparison
    // avoids comparing lists of different depth.
    if (absolute && selected && selected->IsValid() && selected->Data()->Level() == ItemIDLevel(absolute)
        && CompareItemIDs(selected->Data()->RootItemID(), absolute) == icSame) {
        FPendingNameSpace.Reset();
        return;
    }
    TItemIDList target(absolute); // absolute may be the pending list itself
    bool pending = false;
    TShellTreeNode *node = FindNode(target.Get(), &pending);
    // A listing on the way is still running: the target is kept and tried again after each listing
    // by RetryPendingNavigation.
    if (pending) {
        FPendingNameSpace = std::move(target); // finished when the listing comes
        return;
    }
    FPendingNameSpace.Reset();
    // What the owner asked to show is processed at once and not asked again.
    const QScopedValueRollback ownerSelects(FOwnerSelects, bool(FFolderRequest));
    SelectNode(node);
}

void TShellTreeViewEx::RetryPendingNavigation()
{
    if (!FPendingNameSpace) return;
    // The pending list is moved out first, so SetNameSpace sees no navigation waiting and may
    // store a new one.
    const TItemIDList target = std::move(FPendingNameSpace);
    SetNameSpace(target.Get());
}

QString TShellTreeViewEx::Path() const
{
    TShellTreeNode *node = Selected();
    return node && node->IsValid() ? node->Data()->Path() : QString();
}

void TShellTreeViewEx::SetPath(const QString &path)
{
    // Parsing stats every component of the path: on a worker.
    const quint64 serial = ++FPathSerial;
    // The answer is held by its owning type: a job that is dropped frees it.
    auto parsed = std::make_shared<TItemIDList>();
    auto apply = [this, serial, parsed] {
        const TItemIDList id = std::move(*parsed);
        if (serial != FPathSerial) return;
        FPathJobPending = false;
        SetNameSpace(id.Get()); // nothing found: the root
        SetBusyState();
    };
    // When stopped before parsing, the answer stays empty and apply selects the root.
    auto work = [parsed, path, probe = FProbe](const std::atomic_bool &stop) {
        if (probe) probe();
        if (!stop) *parsed = TItemIDList::Adopt(PathToItemID(path));
    };
    FPathJobPending = true;
    TBackgroundJobs::PJob job = FJobs->Start(work, apply);
    // Finished within the wait: applied here; otherwise later, with the busy state shown
    // meanwhile.
    if (FJobs->Wait(job, WaitMilliseconds())) apply();
    else SetBusyState();
}

// ---- selection and history -------------------------------------------------------

void TShellTreeViewEx::SelectNode(TShellTreeNode *node)
{
    // Nodes of another tree are ignored; a waiting navigation is dropped even when the node is
    // already current.
    if (!node || node->treeWidget() != this) return;
    FPendingNameSpace.Reset();
    if (node == currentItem()) return;
    setCurrentItem(node);
    scrollToItem(node);
}

void TShellTreeViewEx::AddToHistory(QList<TShellTreeNode *> &list, TShellTreeNode *node)
{
    // No entry is added twice in a row.
    if (node && (list.isEmpty() || list.last() != node)) list.append(node);
}

void TShellTreeViewEx::OnCurrentChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous)
{
    // Changes caused by the destructor or by moving a node among its siblings are not processed.
    if (FDestroying || FReordering) return;
    TShellTreeNode *node = NodeOf(current);
    // The previous item may already be deleted, so it is used only while it is still registered.
    TShellTreeNode *left = FLiveNodes.contains(previous) ? NodeOf(previous) : nullptr;
    // Leaving a node pushes it onto the back list unless the move comes from Undo or Redo (the
    // target is FUndoItem); the oldest entries go beyond MaxHistory and a new move empties the
    // forward list.
    if (node && node != FUndoItem && left) {
        AddToHistory(FUndoList, left);
        while (FUndoList.size() > MaxHistory) FUndoList.removeFirst();
        FUndoItem = nullptr;
        FRedoList.clear();
        Q_EMIT historyChanged();
    }
    // Otherwise the timer restarts on each change, so moving through several nodes within the
    // delay processes only the last.
    if (FChangeNow || FOwnerSelects || FChangeDelay <= 0) {
        ProcessChange();
    } else {
        FChangeTimer.start(FChangeDelay);
    }
}

void TShellTreeViewEx::ProcessChange()
{
    FChangeTimer.stop();
    TShellTreeNode *node = Selected();
    // OnChange is emitted for every processed change, even with no valid node.
    Q_EMIT OnChange(node);
    if (!node || !node->IsValid()) return;
    // Without a folder request the linked controls follow; with one, the owner is asked unless it
    // asked for this folder itself.
    if (!FFolderRequest) LinkFollow(node->Data()->RootItemID());
    else if (!FOwnerSelects) FFolderRequest(node->Data()->RootItemID());
}

bool TShellTreeViewEx::Undo(int Index)
{
    // Index -1 goes back one step; an index k goes to entry k, moving the newer entries to the
    // forward list. Example: back list A B C while D is shown, Undo(0): forward becomes D C B and
    // A is selected; the result is false, as nothing is left to go back to.
    if (FUndoList.isEmpty() || Index >= FUndoList.size()) return false;
    AddToHistory(FRedoList, Selected());
    if (Index >= 0)
        while (FUndoList.size() > Index + 1) FRedoList.append(FUndoList.takeLast());
    FUndoItem = FUndoList.takeLast();
    Q_EMIT historyChanged();
    SelectNode(FUndoItem);
    return !FUndoList.isEmpty();
}

bool TShellTreeViewEx::Redo(int Index)
{
    // Mirrors Undo with the lists swapped; an index beyond the forward list returns false without
    // moving.
    if (FRedoList.isEmpty() || Index >= FRedoList.size()) return false;
    AddToHistory(FUndoList, Selected());
    if (Index >= 0)
        while (FRedoList.size() > Index + 1) FUndoList.append(FRedoList.takeLast());
    FUndoItem = FRedoList.takeLast();
    Q_EMIT historyChanged();
    SelectNode(FUndoItem);
    return !FRedoList.isEmpty();
}

void TShellTreeViewEx::ClearHistory()
{
    FUndoList.clear();
    FRedoList.clear();
    FUndoItem = nullptr;
    Q_EMIT historyChanged();
}

// ---- expanding and collapsing --------------------------------------------------------

void TShellTreeViewEx::OnExpanded(QTreeWidgetItem *item)
{
    TShellTreeNode *node = NodeOf(item);
    // Every expand lists the folder again; invalid nodes are left as they are.
    if (!node->IsValid()) return;
    // Hovering in a drag does not open folders without a disk behind them.
    if (FDragState == dsDragging && node->Level() > 1 && node->Data()->ItemIDType() == itVirtual) {
        node->setExpanded(false);
        return;
    }
    UpDateFolder(node);
    ScheduleWatchUpdate();
}

void TShellTreeViewEx::OnCollapsed(QTreeWidgetItem *item)
{
    // The root opens again at once unless it may collapse.
    if (item == RootNode() && !FTopCollapsible) {
        item->setExpanded(true);
        return;
    }
    // Expanding and collapsing change which folders are watched.
    ScheduleWatchUpdate();
}

void TShellTreeViewEx::SetTopCollapsible(bool value)
{
    FTopCollapsible = value;
    // Turning the option off reopens the root.
    if (!value && RootNode()) RootNode()->setExpanded(true);
}

void TShellTreeViewEx::CollapseOffPath(TShellTreeNode *node)
{
    // Single-expand mode: only the nodes on the way to the clicked one stay
    // open.
    QList<TShellTreeNode *> open;
    ForEachShownNode([&](TShellTreeNode *n, bool expanded) {
        // The root and the nodes on the way to the clicked one (including it) stay open; every
        // other open node is closed.
        if (expanded && n != RootNode() && !IsInside(node, n)) open.append(n);
    });
    for (TShellTreeNode *n : open) n->setExpanded(false);
    node->setExpanded(true);
}

// ---- mouse ------------------------------------------------------------------------------

void TShellTreeViewEx::SetDropHighlighted(TShellTreeNode *node)
{
    // Both the old and the new node repaint.
    if (node == FDropHighlight) return;
    TShellTreeNode *old = FDropHighlight;
    FDropHighlight = node;
    if (old) old->Changed();
    if (node) node->Changed();
}

void TShellTreeViewEx::mousePressEvent(QMouseEvent *event)
{
    FMenuHeld = false;
    QTreeWidgetItem *item = itemAt(event->position().toPoint());
    const QRect rect = item ? visualItemRect(item) : QRect();
    // Left of the item's rectangle lies its expand button: the framework's.
    const bool onItem = item && event->position().x() >= rect.left();
    FRenameClick.stop();
    if (!onItem) {
        SetDropHighlighted(nullptr);
        QTreeWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    TShellTreeNode *node = NodeOf(item);
    if (event->button() == Qt::LeftButton) {
        // The click selects on release, so that a drag started here does
        // not move the list.
        SetDropHighlighted(node);
        FDragState = dsWaitDragging;
        FDragStartPoint = event->position().toPoint();
        // A second click can rename only if the node was already selected at the press.
        FRenameClickKey = node == Selected() ? node->Key() : 0;
        event->accept();
        return;
    }
    if (event->button() == Qt::RightButton) {
        // The context menu acts on this node.
        if (node != RootNode()) {
            SetDropHighlighted(node);
            FDragState = dsRWaitDragging;
            FDragStartPoint = event->position().toPoint();
        }
        event->accept();
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

void TShellTreeViewEx::mouseMoveEvent(QMouseEvent *event)
{
    // Until the threshold is passed the event is swallowed, so the tree does not start its own
    // selection or drag.
    if ((FDragState == dsWaitDragging || FDragState == dsRWaitDragging) && FDropHighlight) {
        const Qt::MouseButton button = FDragState == dsWaitDragging ? Qt::LeftButton : Qt::RightButton;
        if (!(event->buttons() & button)) {
            // The release went elsewhere: no click, no drag.
            if (FDragState == dsWaitDragging) SetDropHighlighted(nullptr);
            FDragState = dsNone;
        } else if (DragThresholdPassed(FDragStartPoint, event->position().toPoint())) {
            TShellTreeNode *node = FDropHighlight;
            FDragState = dsNone;
            FMenuHeld = false; // the drag takes the place of the menu
            SetDropHighlighted(nullptr);
            // The highlight is cleared before beginDrag, so the dragged node no longer looks
            // selected.
            Q_EMIT beginDrag(node, button);
            return;
        } else {
            return;
        }
    }
    QTreeWidget::mouseMoveEvent(event);
}

void TShellTreeViewEx::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && FDragState == dsWaitDragging) {
        FDragState = dsNone;
        TShellTreeNode *node = FDropHighlight;
        SetDropHighlighted(nullptr);
        if (node) {
            const bool wasSelected = node == Selected();
            // With auto expand the selection is processed at once, without the change delay, and
            // every node off its path is closed.
            FChangeNow = FAutoExpand;
            SelectNode(node);
            FChangeNow = false;
            if (FAutoExpand) CollapseOffPath(node);
            // A second click on the selected label renames, unless it turns
            // out to be a double click.
            if (wasSelected && FRenameClickKey == node->Key()) FRenameClick.start(QApplication::doubleClickInterval());
        }
        event->accept();
        return;
    }
    if (event->button() == Qt::RightButton && FDragState == dsRWaitDragging) {
        FDragState = dsNone;
        event->accept();
        // When no context menu event arrived during the press, the release shows nothing.
        if (FMenuHeld) {
            // The menu the press asked for, now that no drag started.
            FMenuHeld = false;
            QContextMenuEvent menu(QContextMenuEvent::Mouse, FHeldMenuPos, viewport()->mapToGlobal(FHeldMenuPos),
                                   event->modifiers());
            QCoreApplication::sendEvent(viewport(), &menu);
        }
        return; // the highlight stays for the context menu
    }
    QTreeWidget::mouseReleaseEvent(event);
}

void TShellTreeViewEx::mouseDoubleClickEvent(QMouseEvent *event)
{
    FRenameClick.stop();
    QTreeWidgetItem *item = itemAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && item && event->position().x() >= visualItemRect(item).left()) {
        // A double click opens or closes the node (the first click selected it).
        if (item != RootNode() || FTopCollapsible || !item->isExpanded()) item->setExpanded(!item->isExpanded());
        // The release that follows selects the node like a single click.
        FDragState = dsWaitDragging; // its release is the click's
        SetDropHighlighted(NodeOf(item));
        event->accept();
        return;
    }
    QTreeWidget::mouseDoubleClickEvent(event);
}

// ---- file commands ---------------------------------------------------------------------

bool TShellTreeViewEx::IsCut(const TShellTreeNode *node) const
{
    const QSet<QByteArray> &cut = CutPathsOnClipboard();
    // A node counts as cut when its path bytes are among the paths cut to the clipboard; an empty
    // cut set skips the lookup.
    return !cut.isEmpty() && node && node->Data() && cut.contains(node->Data()->PathBytes());
}

bool TShellTreeViewEx::InvokeCommand(TShInvokeCommand command)
{
    TShellTreeNode *node = Selected();
    if (!node || !node->IsValid()) return false;
    // The pause holds for the whole command and ends when this method returns.
    const TNotifyPause pause(this);
    bool ok = false;
    // A non-root node becomes a one-entry list made of its parent's list and its own part; the
    // root supports only paste.
    if (node != RootNode()) {
        TShellIDList list;
        list.SetParentID(node->Data()->ParentItemID());
        list.Add(node->Data()->PartItemID());
        ok = ::InvokeCommand(list, this, command);
    } else if (command == icPaste) {
        // The desktop pastes into its directory.
        if (PItemIDList desktop = PathToItemID(DecodeFileName(DesktopPathBytes()))) {
            TShellIDList2 list;
            list.SetParentID(CopyParentItemID(desktop));
            list.AddOwned(CopyLastItemID(desktop));
            // The desktop list is freed after its parent and last element have been copied into
            // the command list.
            FreeItemID(desktop);
            ok = ::InvokeCommand(list, this, command);
        }
    }
    return ok;
}

// ---- context menu --------------------------------------------------------------------

bool TShellTreeViewEx::viewportEvent(QEvent *event)
{
    // Only mouse context menus during a right press are held; keyboard ones pass on.
    if (event->type() == QEvent::ContextMenu && FDragState == dsRWaitDragging) {
        auto *e = static_cast<QContextMenuEvent *>(event);
        if (e->reason() == QContextMenuEvent::Mouse) {
            // Raised by the right press: it waits for the release, so that a
            // right drag can start from the node.
            FMenuHeld = true;
            FHeldMenuPos = e->pos();
            e->accept();
            return true;
        }
    }
    return QTreeWidget::viewportEvent(event);
}

void TShellTreeViewEx::contextMenuEvent(QContextMenuEvent *event)
{
    if (event->reason() != QContextMenuEvent::Mouse) {
        // From the keyboard: the selected node, below it.
        TShellTreeNode *node = Selected();
        // A keyboard request with no selected node shows nothing.
        if (!node) return;
        SetDropHighlighted(node);
        const QRect rect = visualItemRect(node);
        ShowPopupMenu(viewport()->mapToGlobal(rect.bottomLeft()));
    } else {
        ShowPopupMenu(event->globalPos());
    }
    event->accept();
}

QMenu *TShellTreeViewEx::ShellPopupMenu() const
{
    return FShellPopupMenu;
}
void TShellTreeViewEx::SetShellPopupMenu(QMenu *menu)
{
    FShellPopupMenu = menu;
}

void TShellTreeViewEx::ShowPopupMenu(QPoint globalPos)
{
    // The highlighted node wins over the selected one; its key is stored for the menu's commands,
    // and a pending drag is cancelled.
    TShellTreeNode *node = FDropHighlight ? FDropHighlight : Selected();
    FPopupKey = node ? node->Key() : 0;
    FDragState = dsNone;
    if (FShellPopupMenu) {
        // The single-shot connection clears the highlight when this showing of the menu hides,
        // without piling up connections across showings.
        connect(
            FShellPopupMenu, &QMenu::aboutToHide, this, [this] { SetDropHighlighted(nullptr); },
            Qt::SingleShotConnection);
        FShellPopupMenu->popup(globalPos);
    } else {
        Q_EMIT popupRequested(node, globalPos);
        // Without a menu the owner gets the request; the highlight is cleared right after the
        // signal.
        SetDropHighlighted(nullptr);
    }
}

// ---- options --------------------------------------------------------------------------

void TShellTreeViewEx::SetIncludeHidden(bool value)
{
    if (value == FIncludeHidden) return;
    FIncludeHidden = value;
    if (FShellListView) FShellListView->SetIncludeHidden(value);
    // The list view takes the setting first, then the tree and combo box are listed again, and the
    // list shows the current folder anew.
    RefreshFolder();
    LinkRebuildCombo();
    if (FShellListView) FShellListView->SetNameSpace(NameSpace());
}

void TShellTreeViewEx::SetShVirtuaItems(TShVirtuaItems value)
{
    if (value == FShVirtuaItems) return;
    FShVirtuaItems = value;
    if (FShellListView) FShellListView->SetShVirtuaItems(value);
    RefreshFolder();
    LinkRebuildCombo();
    if (FShellListView) FShellListView->SetNameSpace(NameSpace());
}

void TShellTreeViewEx::SetCheckboxes(bool value)
{
    if (value == FCheckboxes) return;
    FCheckboxes = value;
    // Walks all items, collapsed ones included; clearing the check-state data removes the box.
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        QTreeWidgetItem *item = *it;
        if (value) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
        } else {
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
            item->setData(0, Qt::CheckStateRole, QVariant());
        }
    }
}

bool TShellTreeViewEx::GetChecked(const TShellTreeNode *node) const
{
    // Always false while check boxes are off.
    return FCheckboxes && node && node->checkState(0) == Qt::Checked;
}

void TShellTreeViewEx::SetChangeDelay(int ms)
{
    // Zero makes every change processed at once.
    FChangeDelay = qMax(0, ms);
}

void TShellTreeViewEx::SetHotTrack(bool value)
{
    FHotTrack = value;
    setMouseTracking(value);
    viewport()->setAttribute(Qt::WA_Hover, value);
    // The style sheet replaces any other style sheet set on the tree.
    setStyleSheet(value ? QStringLiteral("QTreeView::item:hover { text-decoration: underline; }") : QString());
}

void TShellTreeViewEx::changeEvent(QEvent *event)
{
    QTreeWidget::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange
        || event->type() == QEvent::ThemeChange) {
        // New system settings: icons are looked up again.
        for (QTreeWidgetItemIterator it(this); *it; ++it)
            if (TShellTreeNode *node = NodeOf(*it); node->Data()) node->Data()->ResetImages();
        viewport()->update();
    }
}

// ---- watching --------------------------------------------------------------------------

void TShellTreeViewEx::SuspendChangeNotify()
{
    FWatchSuspended = true;
    FWatchTimer.stop();
    // The serial moves on so a folder check already running cannot turn watching back on; the
    // watcher is emptied at once.
    ++FWatchSerial;
    FShDirWatcher->SetFolders({});
}

void TShellTreeViewEx::ResumeChangeNotify()
{
    FWatchSuspended = false;
    ScheduleWatchUpdate();
}

void TShellTreeViewEx::ScheduleWatchUpdate()
{
    // A zero-time single-shot timer folds many requests within one pass of the event loop into one
    // update.
    if (!FWatchSuspended && !FDestroying) FWatchTimer.start(0);
}

void TShellTreeViewEx::UpdateWatchedFolders()
{
    if (FWatchSuspended) return;
    // The folders of the expanded nodes that are shown: that is where a new
    // or removed sub-folder shows in the tree.
    QList<QByteArray> paths;
    ForEachShownNode([&](TShellTreeNode *node, bool expanded) {
        // Nodes with a listing running are left out, as are items without a path.
        if (!expanded || !node->IsValid() || ListingPending(node->Key())) return;
        const QByteArray path = node->Data()->PathBytes();
        if (!path.isEmpty()) paths.append(path);
    });
    // The folders are checked on a worker (the watcher stats them again,
    // which the kernel then answers from its cache).
    const quint64 serial = ++FWatchSerial;
    auto checked = std::make_shared<QStringList>();
    auto work = [paths, checked](const std::atomic_bool &stop) {
        for (const QByteArray &p : paths) {
            if (stop) return;
            const QString path = DecodeFileName(p);
            if (ShIsDirectory(path)) checked->append(path);
        }
    };
    FWatchJobs->Start(work, [this, serial, checked] {
        // Applied only when no later update or suspension came meanwhile; only the paths still
        // found to be directories are watched.
        if (serial == FWatchSerial && !FWatchSuspended) FShDirWatcher->SetFolders(*checked);
    });
}

void TShellTreeViewEx::OnWatcherReport()
{
    // Reports during a drag are ignored.
    if (FDragState == dsDragging) return;
    RefreshFolder();
    LinkRebuildCombo();
}

void TShellTreeViewEx::OnDeviceDelay(TShDirWatcher::TShDelayData data)
{
    // The delayed data is taken as device change data; empty data does nothing.
    if (auto change = std::static_pointer_cast<TDeviceChangeData>(data)) DeviceChange(*change);
}

void TShellTreeViewEx::DeviceChange(const TDeviceChangeData &data)
{
    // Both volume lists are listed again whatever the event says: of
    // several changes within a second only the last is delivered. A node of
    // a volume that went away is removed by the merge, and a selection in it
    // moves to the nearest folder that stays.
    TShellTreeNode *root = RootNode();
    if (!root) return;
    for (int i = 0; i < root->childCount(); ++i) {
        TShellTreeNode *list = root->ChildNode(i);
        // Only the root's virtual children are listed again, and only those already listed or
        // expanded.
        if (!list->IsValid() || ElementKind(list->Data()->PartItemID()) != ikVirtual) continue;
        if (list->childCount() > 0 || list->isExpanded()) UpDateFolder(list);
    }
    // A medium arriving with a volume name renames its node, if that node exists already, and
    // makes it look its icons up again.
    if (data.FFlags & DBTF_MEDIA && data.FEvent == DBT_DEVICEARRIVAL && !data.FVolume.isEmpty()) {
        if (TShellTreeNode *node = FindExistingNode(data.FItemID)) {
            node->Data()->ResetImages();
            node->Data()->SetCaption(data.FVolume);
            node->Changed();
        }
    }
    // A network change lists every shown folder again.
    if (data.FFlags & DBTF_NET) RefreshFolder();
    LinkRebuildCombo();
}

// ---- in-place rename ----------------------------------------------------------------------

bool TShellTreeViewEx::CanRename(const TShellTreeNode *node) const
{
    // The root, invalid nodes and any node during a drag cannot be renamed.
    if (!node || !node->IsValid() || FDragState == dsDragging || node == RootNode()) return false;
    // Known from the listing (the folder's permissions were asked on the
    // worker); asked now only for a node listed otherwise.
    const TShellFolderItem *item = node->Data();
    return item->NodeAttributesKnown() ? (item->NodeAttributes() & iaCanRename) : item->HasShAttributesOf(iaCanRename);
}

bool TShellTreeViewEx::BeginRename(TShellTreeNode *node)
{
    if (!node) node = Selected();
    if (!CanRename(node)) return false;
    scrollToItem(node);
    // Editing is opened synchronously, so the flag tells whether an editor appeared.
    editItem(node, 0);
    return FEditing;
}

bool TShellTreeViewEx::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // The edit key and editItem (which passes AllEditTriggers) may open an editor, and only for
    // renamable nodes; every other trigger is refused.
    if (trigger == QAbstractItemView::AllEditTriggers || trigger == QAbstractItemView::EditKeyPressed) {
        if (!CanRename(NodeOf(itemFromIndex(index)))) return false;
    } else {
        return false;
    }
    const bool started = QTreeWidget::edit(index, trigger, event);
    if (started && !FEditing) {
        FEditing = true;
        Q_EMIT editingChanged(true);
    }
    return started;
}

void TShellTreeViewEx::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTreeWidget::closeEditor(editor, hint);
    // editingChanged(false) is emitted only when an edit had been reported as started.
    if (FEditing) {
        FEditing = false;
        Q_EMIT editingChanged(false);
    }
}

bool TShellTreeViewEx::RenameNode(TShellTreeNode *node, const QString &newName, int *error)
{
    // The error starts as EPERM for a node that cannot be renamed; an unchanged name succeeds with
    // 0, a node without a folder gives ENOENT.
    if (error) *error = EPERM;
    if (!CanRename(node)) return false;
    const QString oldName = node->Data()->Caption();
    if (newName == oldName) {
        if (error) *error = 0;
        return true;
    }
    PShellFolder folder = node->Data()->GetShellFolder();
    if (!folder) {
        if (error) *error = ENOENT;
        return false;
    }
    // The watchers would report our own change: off while renaming (a
    // rename dropped by CancelBusy turns them on again).
    SuspendChangeNotify();
    LinkListWatchers(false);
    // Counts overlapping renames, so watching resumes only once each of them has ended.
    ++FRenamesPending;
    struct TResult
    {
        TItemIDList part;
        int error = 0;
        bool renamed = false;
    };
    auto result = std::make_shared<TResult>();
    // The worker works on a copy of the part list, since the node may change or go away while it
    // runs.
    auto work = [folder, part = TItemIDList(node->Data()->PartItemID()), newName, result,
                 probe = FProbe](const std::atomic_bool &) {
        if (probe) probe();
        result->part = TItemIDList::Adopt(folder->SetNameOf(part.Get(), newName, &result->error));
    };
    const quint64 key = node->Key();
    auto apply = [this, key, result, oldName, newName] {
        TShellTreeNode *n = NodeByKey(key);
        PItemIDList newPart = result->part.Release();
        // Counts as renamed only when the folder returned a new part and the node still exists; if
        // the node is gone, the new part is freed.
        result->renamed = newPart && n;
        if (n) ApplyRename(n, newPart, result->error, oldName, newName);
        else FreeItemID(newPart);
        RenameEnded();
        SetBusyState();
    };
    TBackgroundJobs::PJob job = FJobs->Start(work, apply);
    // Finished within the wait: the result is known here; otherwise EINPROGRESS and false, and the
    // outcome arrives later through ApplyRename.
    if (FJobs->Wait(job, WaitMilliseconds())) {
        apply();
        if (error) *error = result->renamed ? 0 : result->error;
        return result->renamed;
    }
    SetBusyState();
    if (error) *error = EINPROGRESS;
    return false;
}

void TShellTreeViewEx::RenameEnded()
{
    // Extra calls, such as from CancelBusy after the counts were cleared, do nothing.
    if (FRenamesPending <= 0) return;
    --FRenamesPending;
    ResumeChangeNotify();
    LinkListWatchers(true);
}

void TShellTreeViewEx::ApplyRename(TShellTreeNode *node, PItemIDList newPart, int error, const QString &oldName,
                                   const QString &newName)
{
    // A failed rename repaints the node with its old name and reports the error.
    if (!newPart) {
        node->Changed();
        Q_EMIT renameFailed(oldName, newName, error);
        return;
    }
    const bool wasExpanded = node->isExpanded();
    const QByteArray oldPath = node->Data()->PathBytes();
    // The sub-folders' lists hold the old name: they are listed afresh.
    DeleteChildren(node);
    node->Data()->ReplacePartItemID(newPart);
    // "元に戻す" gives the folder its old name back.
    if (const QByteArray newPath = node->Data()->PathBytes(); !oldPath.isEmpty() && !newPath.isEmpty())
        RecordRenameUndo(oldPath, newPath);
    // Sort position is fixed before the folder item is told its owner again and the folder is
    // listed.
    PlaceAmongSiblings(node);
    node->Data()->SetOwner(node);
    UpDateFolder(node);
    // Reopened only when the listing already brought children back.
    if (wasExpanded && node->childCount() > 0) node->setExpanded(true);
    node->Changed();
    // The linked controls show the folder under its new name.
    if (node->Level() == 1) LinkRebuildCombo();
    // When the current node is the renamed one or lies below it, its list changed too, so the
    // linked controls follow and folderRenamed is emitted.
    if (TShellTreeNode *selected = Selected(); selected && IsInside(selected, node)) {
        if (!FFolderRequest) LinkFollow(selected->Data()->RootItemID());
        Q_EMIT folderRenamed(selected->Data()->RootItemID());
    }
}

void TShellTreeViewEx::PlaceAmongSiblings(TShellTreeNode *node)
{
    TShellTreeNode *parent = node->ParentNode();
    if (!parent) return;
    PShellFolder folder = node->Data()->GetShellFolder();
    // The node goes after the last sibling sorting before it. Example: A, X renamed to Z, C, D: A,
    // C and D sort before Z, so at is 4; counted with Z still at 1 it becomes 3, and A C D Z
    // results.
    int at = 0;
    for (int i = 0; i < parent->childCount(); ++i) {
        TShellTreeNode *sibling = parent->ChildNode(i);
        if (sibling == node || !sibling->IsValid()) continue;
        if (CompareItemIDs(sibling->Data()->PartItemID(), node->Data()->PartItemID(), folder.data()) == icBefore)
            at = parent->indexOfChild(sibling) + 1;
    }
    const int from = parent->indexOfChild(node);
    if (at > from) --at; // counted with the node still in place
    if (at == from) return;
    const bool current = currentItem() == node;
    // Taking the node out and back moves the current item; the flag keeps that from being
    // processed as a change, and the current item is restored.
    FReordering = true;
    parent->takeChild(from);
    parent->insertChild(at, node);
    if (current) setCurrentItem(node);
    FReordering = false;
}

// ---- links ---------------------------------------------------------------------------

TShellListViewEx *TShellTreeViewEx::ShellListView() const
{
    return FShellListView;
}
TShellComboBoxEx *TShellTreeViewEx::ShellComboBox() const
{
    return FShellComboBox;
}

void TShellTreeViewEx::SetShellListView(TShellListViewEx *list)
{
    if (list == FShellListView) return;
    // The old list view is unlinked only if it still points at this tree.
    if (FShellListView && FShellListView->ShellTreeView() == this) FShellListView->SetShellTreeView(nullptr);
    FShellListView = list;
    if (!list) return;
    list->SetShellTreeView(this);
    // The new list view takes the tree's settings and its current folder.
    list->SetShVirtuaItems(FShVirtuaItems);
    list->SetIncludeHiddenField(FIncludeHidden);
    list->SetNameSpace(NameSpace());
}

void TShellTreeViewEx::SetShellComboBox(TShellComboBoxEx *combo)
{
    if (combo == FShellComboBox) return;
    if (FShellComboBox && FShellComboBox->ShellTreeView() == this) FShellComboBox->SetShellTreeView(nullptr);
    FShellComboBox = combo;
    if (!combo) return;
    combo->SetShellTreeView(this);
    LinkRebuildCombo();
}

void TShellTreeViewEx::LinkFollow(PCItemIDList absolute)
{
    // The combo box follows before the list view.
    if (FShellComboBox) FShellComboBox->SetNameSpace(absolute);
    if (FShellListView) FShellListView->SetNameSpace(absolute);
}

void TShellTreeViewEx::LinkRebuildCombo()
{
    if (!FShellComboBox) return;
    FShellComboBox->SetShVirtuaItems(FShVirtuaItems);
    FShellComboBox->SetIncludeHidden(FIncludeHidden);
    // The combo box takes the settings, is filled anew and then shows the current folder.
    FShellComboBox->InitData();
    FShellComboBox->SetNameSpace(NameSpace());
}

void TShellTreeViewEx::LinkListWatchers(bool on)
{
    if (!FShellListView) return;
    // Does nothing without a linked list view.
    if (on) FShellListView->ResumeChangeNotify();
    else FShellListView->SuspendChangeNotify();
}
