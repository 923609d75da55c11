/*
 * Implements the address combo box, whose rows live in a flat vector where the hierarchy is
 * carried only by each item's level and the row order. Every insertion or removal goes through
 * TShellComboList, which changes the vector and the QComboBox strings at the same index.
 * TShellComboList finds children, siblings and subtree ends by comparing the levels of
 * neighbouring rows. InitData and MergeChildren build the sorted skeleton, FindOrInsert adds
 * "inserted" rows for a path that SetNameSpace shows, and PickRow trims them again. Row changes
 * run with the box's signals blocked. Drags are checked against the OnShDrag signals and then
 * handed to TakeFolderDrop with DropFolder as the target.
 */
#include "shell/ui/ShellComboBoxEx.h"

#include "shell/ShellNamespace.h"
#include "shell/ui/ShellDrop.h"

#include "shell/ui/ShellListModel.h"
#include "shell/ui/ShellTreeViewEx.h"
#include "util/IniFile.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QPainter>
#include <QStylePainter>
#include <QStyledItemDelegate>

#include <cmath>
#include <utility>

namespace {

// Rows of the drop-down: the icon indented by the item's level.
class TComboDelegate : public QStyledItemDelegate
{
public:
    // The box is kept so that each painted row can look up its item by row number, and the box as
    // Qt parent deletes the delegate.
    explicit TComboDelegate(TShellComboBoxEx *box) : QStyledItemDelegate(box), FBox(box) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The copy has its left edge moved right by the item's indent, so a level-2 row draws its
        // icon and text 24 pixels in.
        QStyleOptionViewItem opt(option);
        if (TShellComboItem *item = FBox->ShellComboList()->ComboItem(index.row()))
            opt.rect.adjust(item->Indent(), 0, 0, 0);
        QStyledItemDelegate::paint(painter, opt, index);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Every row takes the box's fixed row height, and the width grows by the indent so the
        // indented text is not clipped.
        size.setHeight(FBox->RowHeight());
        if (TShellComboItem *item = FBox->ShellComboList()->ComboItem(index.row())) size.rwidth() += item->Indent();
        return size;
    }

private:
    TShellComboBoxEx *FBox;
};

QIcon ItemIcon(TShellComboItem *item, bool selected)
{
    // A negative selected index falls back to the normal image index.
    const int index = selected ? item->SelectedIndex() : item->ImageIndex();
    return TShellListModel::IconOf(index >= 0 ? index : item->ImageIndex());
}

} // namespace

// ---- TShellComboItem -------------------------------------------------------------

TShellComboItem::TShellComboItem(TShellComboBoxEx *owner, bool inserted, PItemIDList part, PItemIDList root,
                                 TShellComboItem *parent)
    : TShellDataItem(part, ParentFolderOf(root)), FOwner(owner), FParent(parent), FInserted(inserted),
      FOwnRootItemID(root)
{}

TShellComboItem::~TShellComboItem()
{
    // Only the absolute list is freed here; the part list was handed to the base class
    // constructor.
    FreeItemID(FOwnRootItemID);
}

int TShellComboItem::GetLevel() const
{
    return ItemIDLevel(FOwnRootItemID);
}

PCItemIDList TShellComboItem::GetParentItemID() const
{
    // Computed on first request and cached; items at level 0 or without an absolute list give
    // null.
    if (!FParentItemID && FOwnRootItemID && GetLevel() > 0) FParentItemID = CopyParentItemID(FOwnRootItemID);
    return FParentItemID;
}

// ---- TShellComboList -------------------------------------------------------------

TShellComboList::~TShellComboList()
{
    Clear();
}

TShellComboItem *TShellComboList::ComboItem(int index) const
{
    // Any out-of-range index, including the -1 of an empty selection, gives null, so callers may
    // pass currentIndex() directly.
    return index >= 0 && index < Count() ? FItems[size_t(index)] : nullptr;
}

int TShellComboList::IndexOf(const TShellComboItem *item) const
{
    for (int i = 0; i < Count(); ++i)
        if (FItems[size_t(i)] == item) return i;
    return -1;
}

static int LevelOf(const TShellComboList *list, int index)
{
    const TShellComboItem *item = list->ComboItem(index);
    return item ? item->Level() : -1;
}

int TShellComboList::FirstChild(int index) const
{
    if (!ComboItem(index) || index + 1 >= Count()) return -1;
    // A child exists only when the next row is exactly one level deeper; with levels [0,1,2,1],
    // FirstChild(1) is 2 and FirstChild(2) is -1.
    return LevelOf(this, index + 1) == LevelOf(this, index) + 1 ? index + 1 : -1;
}

int TShellComboList::SubtreeEnd(int index) const
{
    // Skips every deeper row after the item; with levels [0,1,2,1], SubtreeEnd(1) is 3 and
    // SubtreeEnd(0) is 4.
    const int level = LevelOf(this, index);
    int j = index + 1;
    while (j < Count() && LevelOf(this, j) > level) ++j;
    return j;
}

int TShellComboList::NextSibling(int index) const
{
    if (!ComboItem(index)) return -1;
    const int j = SubtreeEnd(index);
    // The row after the subtree is a sibling only at the same level; a shallower row means the
    // parent's subtree ended.
    return j < Count() && LevelOf(this, j) == LevelOf(this, index) ? j : -1;
}

int TShellComboList::PrevSibling(int index) const
{
    const int level = LevelOf(this, index);
    if (level < 0) return -1;
    // Walks back over deeper rows; the first row not deeper is a sibling when at the same level,
    // otherwise it is the parent.
    int j = index - 1;
    while (j >= 0 && LevelOf(this, j) > level) --j;
    return j >= 0 && LevelOf(this, j) == level ? j : -1;
}

int TShellComboList::LastChild(int index) const
{
    int child = FirstChild(index), last = -1;
    while (child >= 0) {
        last = child;
        child = NextSibling(child);
    }
    return last;
}

static int ParentRow(const TShellComboList *list, int index)
{
    // The nearest earlier row with a smaller level; -1 for row 0 and for an invalid index, whose
    // level -1 nothing is below.
    const int level = LevelOf(list, index);
    for (int j = index - 1; j >= 0; --j)
        if (LevelOf(list, j) < level) return j;
    return -1;
}

void TShellComboList::Add(TShellComboItem *item)
{
    InsertBefore(Count(), item);
}

int TShellComboList::InsertBefore(int index, TShellComboItem *item)
{
    // Out-of-range positions are clamped, so they prepend or append, and the caption string goes
    // into the box at the same index.
    index = qBound(0, index, Count());
    FItems.insert(FItems.begin() + index, item);
    FOwner->insertItem(index, item->Caption());
    return index;
}

int TShellComboList::InsertAsLastChild(int parent, TShellComboItem *item)
{
    // The end of the parent's subtree is the slot right after its last descendant.
    return InsertBefore(parent < 0 ? Count() : SubtreeEnd(parent), item);
}

void TShellComboList::Remove(int index)
{
    if (!ComboItem(index)) return;
    TShellComboItem *item = FItems[size_t(index)];
    // The vector and the box lose the row together before the item is deleted.
    FItems.erase(FItems.begin() + index);
    FOwner->removeItem(index);
    delete item;
}

void TShellComboList::RemoveChildren(int index)
{
    // Removal runs from the end backwards so the rows still to be removed keep their indices.
    for (int j = SubtreeEnd(index) - 1; j > index; --j) Remove(j);
}

void TShellComboList::RemoveInserted()
{
    // Backwards again, so removing a row never shifts the ones not yet visited.
    for (int j = Count() - 1; j >= 0; --j)
        if (FItems[size_t(j)]->Inserted()) Remove(j);
}

void TShellComboList::Clear()
{
    while (Count() > 0) Remove(Count() - 1);
}

// ---- TShellComboBoxEx ------------------------------------------------------------

TShellComboBoxEx::TShellComboBoxEx(QWidget *parent)
    : QComboBox(parent), FShellComboList(std::make_unique<TShellComboList>(this))
{
    setObjectName(QStringLiteral("ShellComboBoxEx"));
    setItemDelegate(new TComboDelegate(this));
    setMinimumContentsLength(20);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // activated comes only from the user's choice, so programmatic selection changes do not run
    // PickRow.
    connect(this, &QComboBox::activated, this, &TShellComboBoxEx::PickRow);
    setAcceptDrops(true);
}

QByteArray TShellComboBoxEx::DropFolder() const
{
    TShellComboItem *item = FShellComboList->ComboItem(currentIndex());
    if (!item || !item->IsValid()) return {};
    // The desktop takes drops into its directory without the drop-target attribute check that
    // other folders need.
    if (item->IsDesktop()) return DesktopPathBytes();
    return item->HasShAttributesOf(iaDropTarget) ? item->PathBytes() : QByteArray();
}

void TShellComboBoxEx::dragEnterEvent(QDragEnterEvent *event)
{
    const QPoint pos = event->position().toPoint();
    bool accept = true;
    // Handlers may clear accept; the refusal is remembered so move, drop and leave of the same
    // drag are ignored.
    Q_EMIT OnShDragEnter(this, event->mimeData(), event->modifiers(), pos.x(), pos.y(), accept);
    FDragRefused = !accept;
    if (FDragRefused) {
        event->ignore();
        return;
    }
    TakeFolderDrop(event, DropFolder(), this, mapToGlobal(pos));
}

void TShellComboBoxEx::dragMoveEvent(QDragMoveEvent *event)
{
    if (FDragRefused) {
        event->ignore();
        return;
    }
    const QPoint pos = event->position().toPoint();
    Q_EMIT OnShDragOver(this, FShellComboList->ComboItem(currentIndex()), event->modifiers(), pos.x(), pos.y());
    TakeFolderDrop(event, DropFolder(), this, mapToGlobal(pos));
}

void TShellComboBoxEx::dragLeaveEvent(QDragLeaveEvent *event)
{
    event->accept();
    // The flag is reset for the next drag, and a refused drag raises no OnShDragLeave because its
    // enter was refused.
    const bool refused = std::exchange(FDragRefused, false);
    if (!refused) Q_EMIT OnShDragLeave(this);
}

void TShellComboBoxEx::dropEvent(QDropEvent *event)
{
    // A refused drag's drop is ignored, and the flag is cleared in the same step.
    if (std::exchange(FDragRefused, false)) {
        event->ignore();
        return;
    }
    const QPoint pos = event->position().toPoint();
    // The callback raises OnShDragDrop and gives TakeFolderDrop the handlers' DefaultAction.
    TakeFolderDrop(event, DropFolder(), this, mapToGlobal(pos), [&] {
        bool defaultAction = true;
        Q_EMIT OnShDragDrop(this, event->mimeData(), FShellComboList->ComboItem(currentIndex()), event->modifiers(),
                            pos.x(), pos.y(), defaultAction);
        return defaultAction;
    });
}

// Each Remove calls removeItem on the box, so the list is emptied here while the whole box still
// exists.
TShellComboBoxEx::~TShellComboBoxEx()
{
    // The items go before the box's strings.
    FShellComboList.reset();
}

int TShellComboBoxEx::RowHeight() const
{
    // For a font height of 13, 15.6 rounds to 16 and is raised to 18; a height of 20 gives 24.
    return qMax(18, int(std::lround(1.2 * fontMetrics().height())));
}

void TShellComboBoxEx::MergeChildren(int parentRow)
{
    TShellComboItem *parent = FShellComboList->ComboItem(parentRow);
    if (!parent || !parent->IsValid()) return;
    // Folders are enumerated through the parent's bound folder, hidden ones only when
    // FIncludeHidden is set.
    PShellFolder folder = BindToFolder(parent->RootItemID());
    if (!folder) return;
    const bool desktop = parent->Level() == 0;
    const bool inserted = FInitialized; // items made after InitData are inserted
    quint32 flags = SHCONTF_FOLDERS | (FIncludeHidden ? quint32(SHCONTF_INCLUDEHIDDEN) : 0u);
    for (PItemIDList child : folder->EnumObjects(flags)) {
        // The child's absolute list is the parent's list plus the child; both lists are freed when
        // skipped and owned by the new item otherwise.
        PItemIDList root = ConcatItemIDs(parent->RootItemID(), child);
        const quint32 attributes = folder->AttributesOf(child, iaFolder | iaBrowsable | iaHidden);
        bool keep = (attributes & iaFolder) != 0;
        // Among the desktop's children, virtual items are always dropped, and the recycle bin and
        // network only appear when listed in FShVirtuaItems.
        if (keep && desktop) {
            const TShItemIDType kind = ItemIDType(root);
            if (kind == itVirtual) keep = false;
            if (kind == itBitBucket && !FShVirtuaItems.Contains(itBitBucket)) keep = false;
            if (kind == itNetWork && !FShVirtuaItems.Contains(itNetWork)) keep = false;
        }
        // Already there?
        int insertAt = FShellComboList->SubtreeEnd(parentRow);
        // The scan drops a child already present (compare 0) and places a new one before the first
        // existing child that sorts after it, so sorted children stay sorted.
        for (int row = FShellComboList->FirstChild(parentRow); keep && row >= 0;
             row = FShellComboList->NextSibling(row)) {
            // The child row's own last element is compared with the enumerated child, both
            // relative to the same folder.
            const int c = folder->CompareIDs(0, LastElement(FShellComboList->ComboItem(row)->RootItemID()), child);
            if (c == 0) keep = false;
            else if (c > 0 && insertAt == FShellComboList->SubtreeEnd(parentRow)) insertAt = row;
        }
        if (!keep) {
            FreeItemID(child);
            FreeItemID(root);
            continue;
        }
        FShellComboList->InsertBefore(insertAt, new TShellComboItem(this, inserted, child, root, parent));
    }
}

void TShellComboBoxEx::InitData()
{
    // Signals stay blocked while rows are rebuilt, and the earlier blocking state is restored
    // afterwards.
    const bool blocked = blockSignals(true);
    // Removing inserted rows leaves only the skeleton; only when nothing is left is the desktop
    // row made again.
    FShellComboList->RemoveInserted();
    if (FShellComboList->Count() == 0) {
        PItemIDList root = AllocItemID(2);
        PItemIDList part = SpecialFolderItemID(csidlDesktopDirectory);
        // Without a desktop directory list, the part is a freshly allocated list instead.
        if (!part) part = AllocItemID(2);
        auto *desktop = new TShellComboItem(this, false, part, root, nullptr);
        FShellComboList->Add(desktop);
        // The desktop's display name is the caption, with the fixed text when that name is empty.
        setItemText(0, DesktopFolder()->GetDisplayNameOf(nullptr, SHGDN_NORMAL).isEmpty()
                           ? QStringLiteral("デスクトップ")
                           : DesktopFolder()->GetDisplayNameOf(nullptr, SHGDN_NORMAL));
    }
    // While false, MergeChildren marks its rows as skeleton rather than inserted.
    FInitialized = false;
    MergeChildren(0);
    // After the desktop merge, row 1 is its first child in sorted order, and its children are
    // merged too.
    if (FShellComboList->Count() > 1) MergeChildren(1);
    // Icons and tooltips are set for every row, including skeleton rows kept from earlier runs.
    for (int i = 0; i < count(); ++i) {
        TShellComboItem *item = FShellComboList->ComboItem(i);
        setItemIcon(i, ItemIcon(item, false));
        setItemData(i, item->Path(), Qt::ToolTipRole);
    }
    if (currentIndex() < 0) setCurrentIndex(0);
    FInitialized = true;
    blockSignals(blocked);
}

PCItemIDList TShellComboBoxEx::NameSpace() const
{
    TShellComboItem *item = FShellComboList->ComboItem(currentIndex());
    return item ? item->RootItemID() : nullptr;
}

void TShellComboBoxEx::SetNameSpace(PCItemIDList absolute)
{
    TShellComboItem *selected = FShellComboList->ComboItem(currentIndex());
    // Does nothing before InitData has run, for a null list, or without a valid selection.
    if (!FInitialized || !absolute || !selected || !selected->IsValid()) return;
    // The folder is already selected when level and list both match.
    if (selected->Level() == ItemIDLevel(absolute) && CompareItemIDs(selected->RootItemID(), absolute) == icSame)
        return;
    const bool blocked = blockSignals(true);
    // The previous path's inserted rows go before the new path is inserted.
    FShellComboList->RemoveInserted();
    const int row = FindOrInsert(absolute);
    // A failed walk selects row 0, the desktop.
    setCurrentIndex(row >= 0 ? row : 0);
    blockSignals(blocked);
    update();
}

int TShellComboBoxEx::FindOrInsert(PCItemIDList absolute)
{
    const int depth = ItemIDLevel(absolute);
    // Depth 0 names the desktop, and fewer than two rows leaves no skeleton to walk.
    if (depth <= 0 || FShellComboList->Count() < 2) return -1;
    // The elements of the path, each as its own one-element list.
    QList<PCItemIDList> elements;
    // Pointers to each element inside the absolute list; an element size below 2 marks the
    // terminator.
    for (PCItemIDList e = absolute; ElementSize(e) >= 2; e = NextItemID(const_cast<PItemIDList>(e))) elements.append(e);
    auto element = [&](int i) {
        // Returns a fresh one-element copy that the caller owns: makeItem hands it to the new
        // item, and the loop frees its copies.
        PItemIDList one = CopyFirstItemID(elements[i]);
        return one;
    };
    auto makeItem = [&](int parentRow, int e) {
        TShellComboItem *parent = FShellComboList->ComboItem(parentRow);
        PItemIDList part = element(e);
        PItemIDList root = ConcatItemIDs(parent->RootItemID(), part);
        auto *item = new TShellComboItem(this, true, part, root, parent);
        const int row = FShellComboList->InsertAsLastChild(parentRow, item);
        setItemIcon(row, ItemIcon(item, false));
        return row;
    };
    // The walk starts at row 1, the desktop's first child. At each row it compares the row's last
    // element with path element e inside the parent's folder.
    int row = 1;
    int e = 0;
    // Each pass either advances e, moves to a later row, inserts a row, or returns; after a merge
    // it steps back once onto a row that must match.
    for (int guard = 0; guard < 100000; ++guard) {
        TShellComboItem *item = FShellComboList->ComboItem(row);
        if (!item) return -1;
        const int parentRow = ParentRow(FShellComboList.get(), row);
        TShellComboItem *parent = FShellComboList->ComboItem(parentRow);
        PShellFolder folder = parent ? BindToFolder(parent->RootItemID()) : PShellFolder();
        if (!folder) return -1;
        PItemIDList wanted = element(e);
        bool ok = true;
        const int c = folder->CompareIDs(0, LastElement(item->RootItemID()), wanted, &ok);
        FreeItemID(wanted);
        if (!ok) return -1;
        if (c == 0) {
            // On a match the path is done when all elements are used; otherwise the walk descends
            // to the first child or inserts element e as one.
            if (++e >= depth) return row;
            const int child = FShellComboList->FirstChild(row);
            row = child >= 0 ? child : makeItem(row, e);
        } else if (c > 0) {
            // A sibling that is missing comes before this one: the lists
            // of the desktop and of コンピューター are merged again.
            if (parentRow == 0 || (parent && parent->ItemIDType() == itMyComputer)) {
                // Re-enumerates the siblings so the missing folder can appear; the current item
                // may move, so its row is looked up again.
                MergeChildren(parentRow);
                const int now = FShellComboList->IndexOf(item);
                const int prev = now >= 0 ? FShellComboList->PrevSibling(now) : -1;
                if (prev < 0) return -1;
                // Unless the missing item arrived, the walk would go round.
                TShellComboItem *before = FShellComboList->ComboItem(prev);
                PItemIDList again = element(e);
                const int c2 = folder->CompareIDs(0, LastElement(before->RootItemID()), again);
                FreeItemID(again);
                // The previous sibling must now be the wanted element, or the walk gives up.
                if (c2 != 0) return -1;
                row = prev;
            } else {
                return -1;
            }
        } else {
            const int next = FShellComboList->NextSibling(row);
            // A smaller row moves to the next sibling, and past the last one the element is
            // appended; every sibling is smaller, so the order still holds.
            row = next >= 0 ? next : makeItem(parentRow, e);
        }
    }
    return -1;
}

QString TShellComboBoxEx::Path() const
{
    TShellComboItem *item = FShellComboList->ComboItem(currentIndex());
    return item ? item->Path() : QString();
}

void TShellComboBoxEx::SetPath(const QString &path)
{
    // Only existing directories are taken; the list is freed afterwards because SetNameSpace
    // copies the elements it keeps.
    if (!QFileInfo(path).isDir()) return;
    PItemIDList id = PathToItemID(path);
    if (!id) return;
    SetNameSpace(id);
    FreeItemID(id);
}

void TShellComboBoxEx::PickRow(int row)
{
    TShellComboItem *item = FShellComboList->ComboItem(row);
    if (!item || !item->IsValid()) return;
    const bool blocked = blockSignals(true);
    // Picking an inserted row keeps it and its ancestors but drops inserted rows below it, while
    // skeleton children stay. Picking a skeleton row drops every inserted row.
    if (item->Inserted()) {
        const int child = FShellComboList->FirstChild(row);
        if (child >= 0 && FShellComboList->ComboItem(child)->Inserted()) FShellComboList->RemoveChildren(row);
    } else {
        FShellComboList->RemoveInserted();
    }
    // The row is looked up again because removals may have shifted it.
    setCurrentIndex(FShellComboList->IndexOf(item));
    blockSignals(blocked);
    // The tree is given a copy of the item's list, which is freed after folderPicked.
    PItemIDList target = CopyItemID(item->RootItemID());
    if (FShellTreeView) FShellTreeView->SetNameSpace(target);
    Q_EMIT folderPicked();
    FreeItemID(target);
}

QString TShellComboBoxEx::OptionFile() const
{
    if (!FOptionFile.isEmpty()) return FOptionFile;
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    // The default is beside the executable: /opt/app/viewer gives /opt/app/viewer.ini, and
    // completeBaseName drops only the last suffix.
    return exe.absolutePath() + QLatin1Char('/') + exe.completeBaseName() + QStringLiteral(".ini");
}

void TShellComboBoxEx::LoadSetting(const QString &section)
{
    const TMemIniFile ini(OptionFile());
    move(ini.ReadInteger(section, QStringLiteral("Left"), 0), ini.ReadInteger(section, QStringLiteral("Top"), 0));
    // The width defaults to 300 and negative values become 0; the height is left as it is.
    resize(qMax(0, ini.ReadInteger(section, QStringLiteral("Width"), 300)), height());
}

void TShellComboBoxEx::SaveSetting(const QString &section)
{
    TMemIniFile ini(OptionFile());
    ini.WriteInteger(section, QStringLiteral("Left"), x());
    ini.WriteInteger(section, QStringLiteral("Top"), y());
    ini.WriteInteger(section, QStringLiteral("Width"), width());
    ini.UpdateFile();
}

void TShellComboBoxEx::paintEvent(QPaintEvent *)
{
    // The edit part shows the folder's path (the caption for the desktop and
    // for folders without one), its icon not indented.
    QStylePainter painter(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    if (TShellComboItem *item = FShellComboList->ComboItem(currentIndex())) {
        // Row 0, and any folder without a path, shows its caption instead.
        const QString path = currentIndex() == 0 ? QString() : item->Path();
        opt.currentText = path.isEmpty() ? item->Caption() : path;
        opt.currentIcon = ItemIcon(item, true);
    }
    // The frame is drawn first, then the label with the replaced text and the selected icon.
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
}
