/*
 * Builds the file-list widget: one TShellFileList supplies the items, and one TShellListModel with
 * one shared selection model feeds two views in a stacked layout, a QTreeView for the details
 * style and a QListView for the icon, small-icon and list styles, both painted by a single
 * delegate. The file list calls back into the widget when its rows, columns or folder change, and
 * mouse events of either view come back through TShellListMouse. The selected size is kept up to
 * date from selection changes and reported by OnShSelChange, held back while either update counter
 * is above zero. Sort state, column order and widths are saved to and loaded from a section of an
 * ini file.
 */
#include "shell/ui/ShellListViewEx.h"
#include "shell/ui/ShellPopupMenu.h"

#include "shell/FileOperation.h"
#include "shell/ShellDragData.h"
#include "shell/ShellFileItem.h"
#include "shell/ui/NotifyPause.h"
#include "shell/ui/ShellListModel.h"
#include "shell/ui/ShellTreeViewEx.h"
#include "util/IniFile.h"
#include "util/PathText.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QListView>
#include <QLocale>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <cmath>

#include <sys/stat.h>
#include <unistd.h>

// Letters in fixed order for bits 0x1, 0x2, 0x4, 0x20 and 0x2000: 0x21 gives RA, 0 gives an empty
// text.
QString AttributeLetters(quint32 attributes)
{
    QString s;
    if (attributes & 0x1) s += u'R';
    if (attributes & 0x2) s += u'H';
    if (attributes & 0x4) s += u'S';
    if (attributes & 0x20) s += u'A';
    if (attributes & 0x2000) s += u'N';
    return s;
}

// ---- painting of one cell ------------------------------------------------------

class TShellListDelegate : public QStyledItemDelegate
{
public:
    explicit TShellListDelegate(TShellListViewEx *view) : QStyledItemDelegate(view), FView(view) {}

    // Paints one cell: the row-level custom-draw event is raised once per row, and its colours and
    // draw flags are reused for the row's other cells.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt(option);
        const int row = index.row();
        const int column = index.column();
        TShellListDrawState state;
        state.Selected = opt.state & QStyle::State_Selected;
        state.Focused = opt.state & QStyle::State_HasFocus;
        state.Hot = opt.state & QStyle::State_MouseOver;
        bool defaultDraw = true;
        // The row event fires when column 0 is painted or the row differs from the last one
        // painted; the delegate is shared by both views, so the cached state is that of the last
        // row seen.
        if (column == 0 || row != FRow) {
            // The row's event, once per row and paint.
            FRow = row;
            FRowState = TShellListDrawState{};
            FRowState.Selected = state.Selected;
            FRowState.Focused = state.Focused;
            FRowState.Hot = state.Hot;
            TShellFileItem *item = FView->FileList()->FileItem(row);
            // Sub-item events are offered only for rows with any of the R, H, S or A bits; the
            // handler may change that choice.
            FSubItemDraw = item && (item->Attributes() & (0x1 | 0x2 | 0x4 | 0x20));
            FDefaultDraw = true;
            Q_EMIT FView->OnCustomDrawItem(FView, row, FRowState, FDefaultDraw, FSubItemDraw);
        }
        // A handler that cleared FDefaultDraw leaves every cell of the row unpainted.
        if (!FDefaultDraw) return;
        state.TextColor = FRowState.TextColor;
        state.BackColor = FRowState.BackColor;
        // Sub-item events happen only in the details style and only past the first column.
        if (column > 0 && FSubItemDraw && FView->ViewStyle() == vsReport) {
            Q_EMIT FView->OnCustomDrawSubItem(FView, row, column, state, defaultDraw);
            if (!defaultDraw) return;
        }
        // Without row select only the name cell shows as selected.
        if (column > 0 && !FView->RowSelect()) opt.state &= ~QStyle::State_Selected;
        if (state.TextColor.isValid()) {
            opt.palette.setColor(QPalette::Text, state.TextColor);
            opt.palette.setColor(QPalette::WindowText, state.TextColor);
        }
        if (state.BackColor.isValid()) painter->fillRect(opt.rect, state.BackColor);
        if (FView->HotTrack() && (opt.state & QStyle::State_MouseOver)) opt.font.setUnderline(true);
        const TAttributesImage &images = FView->AttributesImage();
        // Attribute images replace the text: the base paint draws background and selection (the
        // model gives no text here), then up to four images, each at most 16 pixels square, from 2
        // pixels in and centred vertically; indices outside the image list are skipped.
        if (column == hcAttr && images.ImageList && FView->ViewStyle() == vsReport) {
            QStyledItemDelegate::paint(painter, opt, index); // background and selection
            TShellFileItem *item = FView->FileList()->FileItem(row);
            const quint32 a = item ? item->Attributes() : 0;
            int x = opt.rect.left() + 2;
            const int size = qMin(16, opt.rect.height());
            for (auto [bit, image] : {std::pair{0x1u, images.ReadOnly},
                                      {0x2u, images.Hidden},
                                      {0x4u, images.System},
                                      {0x20u, images.Archive}}) {
                if (!(a & bit) || image < 0 || image >= images.ImageList->size()) continue;
                images.ImageList->at(image).paint(
                    painter, QRect(x, opt.rect.top() + (opt.rect.height() - size) / 2, size, size));
                x += size;
            }
            return;
        }
        QStyledItemDelegate::paint(painter, opt, index);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Icon styles: every item fills its grid cell, so captions use the
        // whole cell (the view asks once: the sizes are uniform).
        if (FView->ViewStyle() != vsReport) return FView->IconCellSize();
        return QStyledItemDelegate::sizeHint(option, index);
    }

private:
    TShellListViewEx *FView;
    mutable int FRow = -1;
    mutable TShellListDrawState FRowState;
    mutable bool FDefaultDraw = true;
    mutable bool FSubItemDraw = false;
};

// ---- the mouse of both styles ----------------------------------------------------

// Drags start past the threshold with either button; the menu of a right
// press on a row waits for the release.
template <class View> class TShellListMouse : public View
{
public:
    explicit TShellListMouse(TShellListViewEx *owner) : View(owner), FOwner(owner) {}

protected:
    void contextMenuEvent(QContextMenuEvent *event) override { FOwner->ViewContextMenu(event); }
    void mousePressEvent(QMouseEvent *event) override
    {
        FOwner->ViewMousePress(this, event);
        // The owner sees the press before the view's own handling.
        View::mousePressEvent(event);
    }
    // The owner decides: Pass lets the view handle the move, Wait swallows it, Drag puts the view
    // back to NoState so it stops its own selection tracking and starts the shell drag with the
    // button the owner reported.
    void mouseMoveEvent(QMouseEvent *event) override
    {
        Qt::MouseButton button = Qt::NoButton;
        switch (FOwner->ViewMouseMove(event, button)) {
        case TShellListViewEx::TPressMove::Pass: View::mouseMoveEvent(event); break;
        case TShellListViewEx::TPressMove::Wait: break;
        case TShellListViewEx::TPressMove::Drag:
            this->setState(View::NoState);
            FOwner->BeginDrag(button);
            break;
        }
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The view handles the release first, the owner after it.
        View::mouseReleaseEvent(event);
        FOwner->ViewMouseRelease(event);
    }
    // Qt's own drag start is replaced by the shell drag as a left-button drag; the offered actions
    // are not used.
    void startDrag(Qt::DropActions) override { FOwner->BeginDrag(Qt::LeftButton); }

    TShellListViewEx *FOwner;
};

// ---- the details style ----------------------------------------------------------

class TShellListDetailsView : public TShellListMouse<QTreeView>
{
public:
    bool Editing() const { return state() == EditingState; }
    explicit TShellListDetailsView(TShellListViewEx *owner) : TShellListMouse(owner)
    {
        setObjectName(QStringLiteral("ShellListDetails"));
        setUniformRowHeights(true);
        setRootIsDecorated(false);
        setItemsExpandable(false);
        setExpandsOnDoubleClick(false);
        // Sorting is done by the file list on header clicks, not by the view.
        setSortingEnabled(false);
        setAllColumnsShowFocus(true);
        setSelectionMode(ExtendedSelection);
        setSelectionBehavior(SelectRows);
        // Editing starts by the edit key or a click on an already selected item.
        setEditTriggers(EditKeyPressed | SelectedClicked);
        setTextElideMode(Qt::ElideRight);
        header()->setSectionsMovable(true);
        header()->setSectionsClickable(true);
        header()->setStretchLastSection(false);
        header()->setSortIndicatorShown(false);
        header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }

protected:
    // Grid lines: after the normal row, a line along its bottom and one at each section's right
    // edge; a section at viewport x 100 and 80 wide gets its line at x 179.
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QTreeView::drawRow(painter, option, index);
        if (!FOwner->GridLines()) return;
        painter->save();
        painter->setPen(palette().color(QPalette::Midlight));
        const QRect r = option.rect;
        painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        for (int i = 0; i < header()->count(); ++i) {
            const int x = header()->sectionViewportPosition(header()->logicalIndex(i))
                          + header()->sectionSize(header()->logicalIndex(i)) - 1;
            painter->drawLine(x, r.top(), x, r.bottom());
        }
        painter->restore();
    }
};

// ---- the icon and list styles ----------------------------------------------------

class TShellListIconView : public TShellListMouse<QListView>
{
public:
    bool Editing() const { return state() == EditingState; }
    explicit TShellListIconView(TShellListViewEx *owner) : TShellListMouse(owner)
    {
        setObjectName(QStringLiteral("ShellListIcons"));
        setViewMode(ListMode); // one layout pass of uniform cells, nothing per row
        setUniformItemSizes(true);
        // Uniform sizes and a single layout pass keep large folders cheap to lay out.
        setLayoutMode(SinglePass);
        setMovement(Static);
        setResizeMode(Adjust);
        setSelectionMode(ExtendedSelection);
        setEditTriggers(EditKeyPressed | SelectedClicked);
        setWrapping(true);
    }

    // Grid cells are derived from the font height h; with h 16, icons get 96 x 74 cells with
    // 32-pixel icons, small icons 192 x 22, and the list style 224 x 22 flowing top to bottom.
    void SetStyle(TViewStyle style)
    {
        FStyle = style;
        const int h = fontMetrics().height();
        switch (style) {
        case vsIcon:
            setFlow(LeftToRight);
            setIconSize(QSize(32, 32));
            setGridSize(QSize(qMax(80, h * 6), 32 + h * 2 + 10));
            setWordWrap(true);
            break;
        case vsSmallIcon:
            setFlow(LeftToRight);
            setIconSize(QSize(16, 16));
            setGridSize(QSize(qMax(160, h * 12), qMax(20, h + 6)));
            setWordWrap(false);
            break;
        default:
            setFlow(TopToBottom);
            setIconSize(QSize(16, 16));
            setGridSize(QSize(qMax(200, h * 14), qMax(20, h + 6)));
            setWordWrap(false);
            break;
        }
    }

protected:
    // Only the icon style puts the icon above a centred, wrapped caption.
    void initViewItemOption(QStyleOptionViewItem *option) const override
    {
        QListView::initViewItemOption(option);
        if (FStyle == vsIcon) {
            option->decorationPosition = QStyleOptionViewItem::Top;
            option->displayAlignment = Qt::AlignHCenter | Qt::AlignTop;
            option->features |= QStyleOptionViewItem::WrapText;
            option->textElideMode = Qt::ElideRight;
        }
    }

private:
    TViewStyle FStyle = vsIcon;
};

// ---- the view -------------------------------------------------------------------

TShellListViewEx::TShellListViewEx(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ShellListViewEx"));
    setAccessibleName(QStringLiteral("ファイル一覧"));
    // The file list, model and selection model must exist before MakeViews hands them to both
    // views.
    FShellFileList = new TShellFileList(this, false, this);
    FModel = new TShellListModel(this);
    FSelection = new QItemSelectionModel(FModel, this);
    MakeViews();
    InstallDropHandling();

    connect(FSelection, &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected, const QItemSelection &deselected) {
                // Counts only ranges that start at column 0, so a row selected across several
                // columns adds its size once.
                auto sum = [this](const QItemSelection &ranges) {
                    qint64 total = 0;
                    for (const QItemSelectionRange &r : ranges) {
                        if (r.left() != 0) continue; // rows are selected whole; count each once
                        for (int row = r.top(); row <= r.bottom(); ++row)
                            if (TShellFileItem *item = FShellFileList->FileItem(row)) total += item->Size();
                    }
                    return total;
                };
                // The total changes by what was selected less what was deselected, instead of
                // summing the whole selection each time.
                FSelSize += sum(selected) - sum(deselected);
                // A negative total or an empty selection falls back: a full recount when anything
                // is selected, otherwise zero.
                if (FSelSize < 0 || !FSelection->hasSelection())
                    FSelSize = FSelection->hasSelection() ? RecountSelSize() : 0;
                RaiseSelChange();
            });
    // A reset drops the selection, so the total goes to zero.
    connect(FModel, &QAbstractItemModel::modelReset, this, [this] { FSelSize = 0; });
    // Pending icons coalesce: the first request makes a 150 ms single-shot timer, further requests
    // while it runs do nothing, and the timeout repaints the current view's viewport once.
    connect(FModel, &TShellListModel::iconsPending, this, [this] {
        if (!FIconTimer) {
            FIconTimer = new QTimer(this);
            FIconTimer->setSingleShot(true);
            FIconTimer->setInterval(150);
            connect(FIconTimer, &QTimer::timeout, this, [this] { ItemView()->viewport()->update(); });
        }
        if (!FIconTimer->isActive()) FIconTimer->start();
    });
    connect(FShellFileList, &TShellFileList::busyChanged, this, &TShellListViewEx::OnBusyChanged);
    connect(FShellFileList, &TShellFileList::diskSpaceChanged, this,
            [this] { Q_EMIT OnShListChange(this, FShellFileList); });
    // The clipboard may be missing; then no clipboard reports are made.
    if (QClipboard *clip = QGuiApplication::clipboard())
        connect(clip, &QClipboard::dataChanged, this, &TShellListViewEx::OnClipboardChanged);
}

TShellListViewEx::~TShellListViewEx()
{
    FStateChange = true; // no row requests while the children go
    // The views ask the model while they go; the list goes after them.
    delete FDetails;
    FDetails = nullptr;
    delete FIcons;
    FIcons = nullptr;
    delete FShellFileList;
    FShellFileList = nullptr;
}

void TShellListViewEx::MakeViews()
{
    FStack = new QStackedLayout(this);
    FStack->setContentsMargins(0, 0, 0, 0);
    // One delegate, owned by the widget, serves both views, and so does its per-row cache.
    auto *delegate = new TShellListDelegate(this);

    FDetails = new TShellListDetailsView(this);
    FDetails->setModel(FModel);
    FDetails->setSelectionModel(FSelection);
    FDetails->setItemDelegate(delegate);
    // Header clicks go to ColumnClick, which sorts through the file list.
    connect(FDetails->header(), &QHeaderView::sectionClicked, this, &TShellListViewEx::ColumnClick);

    FIcons = new TShellListIconView(this);
    FIcons->setModel(FModel);
    FIcons->setSelectionModel(FSelection);
    FIcons->setItemDelegate(delegate);
    FIcons->SetStyle(vsIcon);

    for (QAbstractItemView *v :
         {static_cast<QAbstractItemView *>(FDetails), static_cast<QAbstractItemView *>(FIcons)}) {
        v->setFrameShape(QFrame::NoFrame);
        // Activation from either view opens the row, with the current keys and the pointer mapped
        // into the current view's viewport.
        connect(v, &QAbstractItemView::activated, this, [this](const QModelIndex &index) {
            ActivateRow(index.row(), QGuiApplication::keyboardModifiers(),
                        ItemView()->viewport()->mapFromGlobal(QCursor::pos()));
        });
        FStack->addWidget(v);
    }
    FStack->setCurrentWidget(FIcons);
    setFocusProxy(FIcons);
    // Even start widths, at least 50 each: a width of 600 over five captions gives 120, a width of
    // 100 gives 20, raised to 50.
    const int w = qMax(1, width()) / kHeaderCaptionCount;
    for (int i = 0; i < kHeaderCaptionCount; ++i) FDetails->header()->resizeSection(i, qMax(w, 50));
}

QSize TShellListViewEx::IconCellSize() const
{
    // The grid cell less 4 x 2 pixels: a 96 x 74 grid gives 92 x 72.
    return FIcons->gridSize() - QSize(4, 2);
}

QAbstractItemView *TShellListViewEx::ItemView() const
{
    // The details view serves only the report style; every other style uses the icon view.
    return FViewStyle == vsReport ? static_cast<QAbstractItemView *>(FDetails)
                                  : static_cast<QAbstractItemView *>(FIcons);
}

QHeaderView *TShellListViewEx::Header() const
{
    return FDetails->header();
}

// ---- navigation ------------------------------------------------------------------

PCItemIDList TShellListViewEx::NameSpace() const
{
    return FShellFileList->RootItemID();
}

void TShellListViewEx::SetNameSpace(PCItemIDList absolute)
{
    // A null list or a window not yet ready does nothing.
    if (!absolute || !WindowReady()) return;
    PCItemIDList now = FShellFileList->RootItemID();
    // The folder already shown (same depth and comparing the same) is not navigated again, so it
    // is not refilled.
    if (now && ItemIDLevel(now) == ItemIDLevel(absolute) && CompareItemIDs(now, absolute) == icSame) return;
    FShellFileList->Navigate(absolute);
    const QByteArray path = FShellFileList->PathBytes();
    // The process working directory follows the folder shown when it has a path and a level above
    // zero; a failing chdir is ignored.
    if (!path.isEmpty() && FShellFileList->Level() > 0) {
        // Relative paths of commands run from here start in the folder shown.
        if (::chdir(path.constData()) != 0) { /* the folder may be gone already */
        }
    }
    // The header captions depend on the folder type and sort, so they are asked for again.
    UpdateHeader();
}

QString TShellListViewEx::Path() const
{
    return FShellFileList->Path();
}

void TShellListViewEx::SetPath(const QString &path)
{
    // A path that is not a directory, or has no item list, does nothing; the list made here is
    // freed after SetNameSpace.
    if (!QFileInfo(path).isDir()) return;
    PItemIDList id = nullptr;
    if (!PathToItemID(path, id)) return;
    SetNameSpace(id);
    FreeItemID(id);
}

void TShellListViewEx::RefreshFiles()
{
    // Without a folder nothing is refilled.
    if (FShellFileList->RootItemID()) FShellFileList->Refill();
}

TShellTreeViewEx *TShellListViewEx::ShellTreeView() const
{
    return FShellTreeView;
}

void TShellListViewEx::SetShellTreeView(TShellTreeViewEx *tree)
{
    if (FShellTreeView == tree) return;
    // Only this widget's link to the previous tree's destroyed signal is dropped; the new tree
    // clears FShellTreeView when it is destroyed.
    if (FShellTreeView) disconnect(FShellTreeView, &QObject::destroyed, this, nullptr);
    FShellTreeView = tree;
    // The link goes with the tree.
    if (tree) connect(tree, &QObject::destroyed, this, [this] { FShellTreeView = nullptr; });
}

// ---- options ---------------------------------------------------------------------

void TShellListViewEx::SetIncludeHidden(bool value)
{
    if (value == FIncludeHidden) return;
    FIncludeHidden = value;
    // While loading only the field changes: no tree sync, no signal, no refill.
    if (FLoading) return;
    // The tree is changed only when its value differs.
    if (FShellTreeView && FShellTreeView->IncludeHidden() != value) FShellTreeView->SetIncludeHidden(value);
    Q_EMIT linkedOptionChanged();
    RefreshFiles();
}

void TShellListViewEx::SetShVirtuaItems(TShVirtuaItems value)
{
    if (value == FShVirtuaItems) return;
    FShVirtuaItems = value;
    if (FLoading) return;
    // The tree gets the new value whether or not it already has it.
    if (FShellTreeView) FShellTreeView->SetShVirtuaItems(value);
    Q_EMIT linkedOptionChanged();
    RefreshFiles();
}

bool TShellListViewEx::OldSort() const
{
    return FShellFileList->OldSort();
}
void TShellListViewEx::SetOldSort(bool value)
{
    FShellFileList->SetOldSort(value);
}

void TShellListViewEx::SetViewStyle(TViewStyle style)
{
    // An out-of-range style becomes vsIcon.
    if (style < vsIcon || style > vsReport) style = vsIcon;
    // Focus and current index are taken before the switch so the view now shown can scroll to the
    // same row and take the focus; the selection model is shared, so the selection stays.
    const bool hadFocus = ItemView()->hasFocus();
    const QModelIndex current = FSelection->currentIndex();
    FViewStyle = style;
    // The report style leaves the icon view's layout as it was.
    if (style != vsReport) FIcons->SetStyle(style);
    FStack->setCurrentWidget(ItemView());
    setFocusProxy(ItemView());
    if (current.isValid()) ItemView()->scrollTo(current);
    if (hadFocus) ItemView()->setFocus();
}

void TShellListViewEx::SetGridLines(bool value)
{
    FGridLines = value;
    FDetails->viewport()->update();
}

void TShellListViewEx::SetHotTrack(bool value)
{
    FHotTrack = value;
    for (QAbstractItemView *v :
         {static_cast<QAbstractItemView *>(FDetails), static_cast<QAbstractItemView *>(FIcons)}) {
        // Hot tracking needs mouse tracking and hover events on both viewports; the delegate
        // underlines the hovered cell.
        v->setMouseTracking(value);
        v->viewport()->setAttribute(Qt::WA_Hover, value);
    }
}

void TShellListViewEx::SetRowSelect(bool value)
{
    FRowSelect = value;
    FDetails->viewport()->update();
}

void TShellListViewEx::SetAttributesImage(const TAttributesImage &value)
{
    FAttributesImage.Assign(value);
    ItemView()->viewport()->update();
}

void TShellListViewEx::SetShellPopupMenu(QMenu *menu)
{
    FShellPopupMenu = menu;
}

// ---- busy state ------------------------------------------------------------------

bool TShellListViewEx::IsBusy() const
{
    return FShellFileList->IsBusy();
}
void TShellListViewEx::CancelRefill()
{
    FShellFileList->CancelRefill();
}

void TShellListViewEx::OnBusyChanged(bool busy)
{
    // The list stays usable: the old rows can be looked at meanwhile.
    for (QAbstractItemView *v :
         {static_cast<QAbstractItemView *>(FDetails), static_cast<QAbstractItemView *>(FIcons)}) {
        // Only the cursor shows the refill; the views stay enabled.
        if (busy) v->viewport()->setCursor(Qt::BusyCursor);
        else v->viewport()->unsetCursor();
    }
    Q_EMIT busyChanged(busy);
}

// ---- sorting and columns ---------------------------------------------------------

QString TShellListViewEx::HeaderText(int column) const
{
    QString text;
    // In the trash the modified and attributes columns are headed as the deletion date and the
    // original location, matching what the model puts in those cells.
    if (FShellFileList->FolderType() == itBitBucket && column == hcLastWrite) text = QStringLiteral("削除日時");
    else if (FShellFileList->FolderType() == itBitBucket && column == hcAttr) text = QStringLiteral("元の場所");
    else text = HeaderCaptionText(column);
    // The sort column gets ▲ for a direction of 1 or more and ▼ otherwise.
    if (column == FShellFileList->SortType())
        text +=
            FShellFileList->SortDirection(THeaderCaption(column)) >= 1 ? QStringLiteral(" ▲") : QStringLiteral(" ▼");
    return text;
}

void TShellListViewEx::UpdateHeader()
{
    FModel->HeaderChanged();
}

void TShellListViewEx::Sort(THeaderCaption sortType, bool ascending)
{
    // An out-of-range column is ignored; the direction is set before the list sorts.
    if (sortType < hcName || sortType > hcAttr) return;
    FShellFileList->SetSortDirection(sortType, ascending ? 1 : -1);
    FShellFileList->Sort(sortType);
    UpdateHeader();
}

void TShellListViewEx::ColumnClick(int column)
{
    if (column < hcName || column > hcAttr) return;
    const auto c = THeaderCaption(column);
    // A wait cursor covers the sort and is restored after the header update.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Each click negates the column's direction: 1 becomes -1 and -1 becomes 1; a direction of 0
    // stays 0, shown as ▼.
    FShellFileList->SetSortDirection(c, -FShellFileList->SortDirection(c));
    FShellFileList->Sort(c);
    // After the sort the first selected row is scrolled into view.
    const QList<int> rows = SelectedRows(FShellFileList->Count());
    if (!rows.isEmpty()) ScrollToRow(rows.first());
    UpdateHeader();
    QApplication::restoreOverrideCursor();
}

void TShellListViewEx::AutoFitColumns()
{
    // Only in the details style with every caption column present.
    if (FViewStyle != vsReport || FModel->columnCount() != kHeaderCaptionCount) return;
    // Name, size, type, modified, attributes: shares of the list's width,
    // rounded halves to even.
    const double shares[kHeaderCaptionCount] = {0.30, 0.10, 0.25, 0.25, 0.09};
    const int width = ViewWidth();
    for (int i = 0; i < kHeaderCaptionCount; ++i)
        FDetails->header()->resizeSection(i, int(std::nearbyint(width * shares[i])));
}

// ---- watchers and updates --------------------------------------------------------

void TShellListViewEx::SuspendChangeNotify()
{
    FShellFileList->StopWatchers();
}
void TShellListViewEx::ResumeChangeNotify()
{
    FShellFileList->StartWatchers();
}

void TShellListViewEx::BeginUpDate()
{
    // Outer counter: while above zero, selection reports are dropped; the closing EndUpDate
    // reports once.
    ++FUpdateCount;
}

void TShellListViewEx::EndUpDate()
{
    if (--FUpdateCount > 0) return;
    // An extra EndUpDate leaves the counter at zero rather than negative.
    FUpdateCount = 0;
    RaiseSelChange();
}

void TShellListViewEx::BeginUpdate()
{
    // Row counter: the first BeginUpdate clears the pending flag; reports asked for meanwhile are
    // deferred and raised once by the closing EndUpdate, only if any was asked for.
    if (FRowUpdateCount++ == 0) FSelChangedInUpdate = false;
}

void TShellListViewEx::EndUpdate()
{
    if (--FRowUpdateCount > 0) return;
    FRowUpdateCount = 0;
    if (FSelChangedInUpdate) {
        FSelChangedInUpdate = false;
        RaiseSelChange();
    }
}

void TShellListViewEx::RaiseSelChange()
{
    // A row update defers the report and remembers it; the outer count drops it; otherwise
    // OnShSelChange fires with the current total.
    if (FRowUpdateCount > 0) {
        FSelChangedInUpdate = true;
        return;
    }
    if (FUpdateCount > 0) return;
    Q_EMIT OnShSelChange(this, FSelSize);
}

qint64 TShellListViewEx::RecountSelSize() const
{
    // A full recount over every selected row, used when the running total cannot be trusted.
    qint64 total = 0;
    for (int row : SelectedRows(FShellFileList->Count()))
        if (TShellFileItem *item = FShellFileList->FileItem(row)) total += item->Size();
    return total;
}

void TShellListViewEx::InvertSelection()
{
    const int n = FModel->rowCount();
    QItemSelection invert;
    // Builds the complement as ranges between selected rows: 10 rows with 2 and 5 selected give 0
    // to 1, 3 to 4 and 6 to 9.
    int from = 0;
    for (int row : SelectedRows(n)) {
        if (row > from) invert.select(FModel->index(from, 0), FModel->index(row - 1, 0));
        from = row + 1;
    }
    if (from < n) invert.select(FModel->index(from, 0), FModel->index(n - 1, 0));
    // The outer update bracket turns the selection change into one report.
    BeginUpDate();
    FSelection->select(invert, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EndUpDate();
}

int TShellListViewEx::SelCount() const
{
    return int(SelectedRows(FShellFileList->Count()).size());
}

// ---- persistence -----------------------------------------------------------------

QString TShellListViewEx::OptionFile() const
{
    // Without an explicit file the ini sits next to the executable with its base name: /opt/x/app
    // gives /opt/x/app.ini.
    if (!FOptionFile.isEmpty()) return FOptionFile;
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    return exe.absolutePath() + QLatin1Char('/') + exe.completeBaseName() + QStringLiteral(".ini");
}

bool TShellListViewEx::SaveSetting(const QString &section)
{
    const QList<int> order = ColumnOrder();
    // An empty column order saves nothing and counts as success.
    if (order.isEmpty()) return true;
    try {
        TMemIniFile ini(OptionFile());
        const int n = ColumnCount();
        // The column layout is saved only with more than one column; a missing order entry saves
        // its own index.
        if (n > 1) {
            ini.WriteInteger(section, QStringLiteral("ColumnsCount"), n);
            for (int i = 0; i < n; ++i) {
                ini.WriteInteger(section, QStringLiteral("Columns%1").arg(i), order.value(i, i));
                ini.WriteInteger(section, QStringLiteral("ColumnsWidth%1").arg(i), ColumnWidth(i));
            }
        }
        ini.WriteInteger(section, QStringLiteral("ViewStyle"), int(FViewStyle));
        for (int i = 0; i < kHeaderCaptionCount; ++i)
            ini.WriteInteger(section, QStringLiteral("SortOrder%1").arg(i),
                             FShellFileList->SortDirection(THeaderCaption(i)));
        ini.WriteInteger(section, QStringLiteral("SortType"), int(FShellFileList->SortType()));
        // Nothing is written to disk until UpdateFile; its result, or false on any exception, is
        // returned.
        return ini.UpdateFile();
    } catch (...) {
        return false;
    }
}

void TShellListViewEx::LoadSetting(const QString &section)
{
    const TMemIniFile ini(OptionFile());
    // The stored count defaults to the current one; a stored 0 ends loading before anything is
    // applied.
    const int count = ini.ReadInteger(section, QStringLiteral("ColumnsCount"), ColumnCount());
    if (count == 0) return;
    const int n = ColumnCount();
    QList<int> order;
    // The order is read for the current column count, not the stored one.
    for (int i = 0; i < n; ++i) order.append(ini.ReadInteger(section, QStringLiteral("Columns%1").arg(i), i));
    // A damaged order (a column twice, out of range) keeps the plain order.
    QList<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    // The sorted order must read 0 to n-1: 2, 0, 1 passes, while 0, 0, 2 fails at index 1 and the
    // plain order is used.
    for (int i = 0; i < n; ++i)
        if (sorted[i] != i) {
            order.clear();
            break;
        }
    if (order.isEmpty())
        for (int i = 0; i < n; ++i) order.append(i);
    ApplyColumnOrder(order);
    // Missing widths default to the view width over the stored count; widths are clamped to 0 to
    // 10000.
    const int defWidth = ViewWidth() / qMax(1, count);
    for (int i = 0; i < n; ++i) {
        const int w = ini.ReadInteger(section, QStringLiteral("ColumnsWidth%1").arg(i), defWidth);
        FDetails->header()->resizeSection(i, qBound(0, w, 10000));
    }
    // A stored style out of range becomes vsIcon in SetViewStyle.
    SetViewStyle(TViewStyle(ini.ReadInteger(section, QStringLiteral("ViewStyle"), 0)));
    for (int i = 0; i < kHeaderCaptionCount; ++i)
        FShellFileList->SetSortDirection(THeaderCaption(i),
                                         ini.ReadInteger(section, QStringLiteral("SortOrder%1").arg(i), 1));
    int type = ini.ReadInteger(section, QStringLiteral("SortType"), 0);
    // An out-of-range sort type becomes the name column; Sort then applies its stored direction.
    if (type < hcName || type > hcAttr) type = hcName;
    Sort(THeaderCaption(type), FShellFileList->SortDirection(THeaderCaption(type)) >= 1);
}

void TShellListViewEx::ApplyColumnOrder(const QList<int> &order)
{
    QHeaderView *h = FDetails->header();
    // With a permutation each section is found at or right of its slot, so moving it only shifts
    // sections not yet placed; order 2, 0, 1 on 0, 1, 2 is reached in one move. Out-of-range
    // entries are skipped.
    for (int visual = 0; visual < order.size() && visual < h->count(); ++visual) {
        const int logical = order[visual];
        if (logical < 0 || logical >= h->count()) continue;
        const int from = h->visualIndex(logical);
        if (from != visual) h->moveSection(from, visual);
    }
}

// ---- rows ------------------------------------------------------------------------

int TShellListViewEx::FindCaption(const QString &text, int start, bool partial, bool wrap) const
{
    const int count = FShellFileList->Count();
    // An empty list or empty text finds nothing.
    if (count == 0 || text.isEmpty()) return -1;
    const QLocale locale;
    // Case is ignored by upper-casing both texts with the default locale.
    const QString wanted = locale.toUpper(text);
    start = qBound(0, start, count - 1);
    int row = start;
    // Scans from start to the end, then with wrap from 0 up to start-1: 10 rows, start 8, wrap
    // gives 8, 9, 0 to 7; without wrap the scan ends after row 9.
    do {
        if (TShellFileItem *item = FShellFileList->FileItem(row)) {
            const QString caption = locale.toUpper(item->Caption());
            if (partial ? caption.contains(wanted) : caption.startsWith(wanted)) return row;
        }
        if (++row >= count) {
            if (!wrap) return -1;
            row = 0;
        }
    } while (row != start);
    return -1;
}

QStringList TShellListViewEx::RowTexts(int row) const
{
    if (!FShellFileList->FileItem(row)) return {};
    // The name is always there; the other columns only in the details style.
    QStringList texts{FModel->CellText(row, hcName)};
    if (FViewStyle == vsReport)
        for (int c = 1; c < FModel->columnCount(); ++c) texts.append(FModel->CellText(row, c));
    return texts;
}

void TShellListViewEx::ActivateRow(int row, Qt::KeyboardModifiers shift, QPoint at)
{
    TShellFileItem *item = FShellFileList->FileItem(row);
    if (!item) return;
    // Folders navigate, except in the trash, where a folder entry is opened like any other item.
    if (item->IsFolder() && FShellFileList->FolderType() != itBitBucket) {
        PItemIDList target = CopyItemID(item->RootItemID());
        // A folder request handler, when set, takes over the navigation; otherwise the list and
        // the linked tree both move to the folder.
        if (FFolderRequest) {
            FFolderRequest(target);
        } else {
            SetNameSpace(target);
            if (FShellTreeView) FShellTreeView->SetNameSpace(target);
        }
        Q_EMIT folderActivated();
        FreeItemID(target);
        return;
    }
    bool defaultAction = true;
    // A handler can keep the item from being opened by clearing defaultAction.
    Q_EMIT OnShExecute(this, item, shift, 0, at.x(), at.y(), defaultAction);
    if (!defaultAction) return;
    // The item may be gone after the handler ran.
    item = FShellFileList->FileItem(row);
    if (!item) return;
    OpenItem(item);
}

void TShellListViewEx::OpenItem(TShellFileItem *item)
{
    QByteArray path = item->PathBytes();
    if (ElementKind(item->PartItemID()) == ikTrashItem) {
        QByteArray original;
        // For a trash entry the path becomes that of the trashed file itself.
        ReadTrashElement(item->PartItemID(), path, original);
    }
    if (path.isEmpty()) return;
    // Trash entries open as documents: nothing in the trash is run.
    if (ElementKind(item->PartItemID()) == ikTrashItem)
        QDesktopServices::openUrl(QUrl::fromLocalFile(DecodeFileName(path)));
    else ShellExecuteItem(path);
}

bool TShellListViewEx::EditFocused()
{
    const QModelIndex current = FSelection->currentIndex();
    if (!current.isValid()) return false;
    const QModelIndex cell = FModel->index(current.row(), 0);
    // Only cells the model flags as editable get an editor.
    if (!(FModel->flags(cell) & Qt::ItemIsEditable)) return false;
    ItemView()->edit(cell);
    return true;
}

bool TShellListViewEx::IsEditing() const
{
    return FViewStyle == vsReport ? FDetails->Editing() : FIcons->Editing();
}

bool TShellListViewEx::RenameRow(int row, const QString &newName)
{
    TShellFileItem *item = FShellFileList->FileItem(row);
    // Empty names and items that cannot be renamed are refused; the same name counts as success
    // without renaming.
    if (!item || newName.isEmpty() || !item->HasShAttributesOf(iaCanRename)) return false;
    if (newName == item->Caption()) return true;
    int error = 0;
    const QByteArray oldPath = item->PathBytes();
    bool ok = false;
    {
        // TNotifyPause is held only around the rename itself and released before the undo record
        // and the repaint.
        const TNotifyPause pause(this);
        ok = item->Rename(newName, &error);
    }
    if (ok) {
        // "元に戻す" gives the entry its old name back.
        if (const QByteArray newPath = item->PathBytes(); !oldPath.isEmpty() && !newPath.isEmpty())
            RecordRenameUndo(oldPath, newPath);
        const QModelIndex cell = FModel->index(row, 0);
        // The whole row is marked changed, not only the name cell.
        Q_EMIT FModel->dataChanged(cell, FModel->index(row, FModel->columnCount() - 1));
    } else {
        // A failure is reported with the name tried and the error the rename gave.
        Q_EMIT renameFailed(newName, error);
    }
    return ok;
}

void TShellListViewEx::ShowPopupMenu(QPoint globalPos)
{
    // The selection's own menu comes first; without it, the assigned menu, else a request signal.
    if (PopupForSelection(globalPos)) return;
    if (FShellPopupMenu) FShellPopupMenu->popup(globalPos);
    else Q_EMIT popupRequested(globalPos);
}

// ---- the owner interface ---------------------------------------------------------

void TShellListViewEx::SetRowCount(int count)
{
    // The reset also drops the selection, so the total goes to zero with it.
    FModel->ResetRows(count);
    FSelSize = 0;
}

void TShellListViewEx::RowsAppended(int first, int count)
{
    // The rows before them keep their selection, and so FSelSize.
    FModel->AppendRows(first, count);
}

int TShellListViewEx::FocusedRow() const
{
    const QModelIndex current = FSelection->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TShellListViewEx::SetFocusedRow(int row)
{
    // An out-of-range row clears the current index; NoUpdate keeps the selection as it is.
    if (row < 0 || row >= FModel->rowCount()) {
        FSelection->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
        return;
    }
    FSelection->setCurrentIndex(FModel->index(row, 0), QItemSelectionModel::NoUpdate);
}

void TShellListViewEx::ScrollToRow(int row)
{
    if (row < 0 || row >= FModel->rowCount()) return;
    ItemView()->scrollTo(FModel->index(row, 0), QAbstractItemView::EnsureVisible);
}

bool TShellListViewEx::IsRowSelected(int row) const
{
    return row >= 0 && row < FModel->rowCount() && FSelection->isSelected(FModel->index(row, 0));
}

void TShellListViewEx::SetRowSelected(int row, bool selected)
{
    if (row < 0 || row >= FModel->rowCount()) return;
    // The Rows flag selects or deselects the whole row.
    FSelection->select(FModel->index(row, 0), (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
                                                  | QItemSelectionModel::Rows);
}

void TShellListViewEx::SetAllRowsSelected(bool selected)
{
    const int n = FModel->rowCount();
    // With no rows nothing changes, not even a stale selection.
    if (n == 0) return;
    if (!selected) {
        FSelection->clearSelection();
        return;
    }
    FSelection->select(QItemSelection(FModel->index(0, 0), FModel->index(n - 1, 0)),
                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

QList<int> TShellListViewEx::SelectedRows(int rowCount) const
{
    // Marks rows from every range into a flag array and reads them in order, so overlapping ranges
    // give each row once and the result is ascending; rows at or past the smaller of rowCount and
    // the model's count are left out.
    const int n = qMin(rowCount, FModel->rowCount());
    std::vector<char> marks(size_t(qMax(0, n)), 0);
    for (const QItemSelectionRange &r : FSelection->selection())
        for (int row = qMax(0, r.top()); row <= r.bottom() && row < n; ++row) marks[size_t(row)] = 1;
    QList<int> rows;
    for (int row = 0; row < n; ++row)
        if (marks[size_t(row)]) rows.append(row);
    return rows;
}

void TShellListViewEx::Repaint()
{
    FModel->AllChanged();
    ItemView()->viewport()->update();
}

int TShellListViewEx::ColumnCount() const
{
    return FModel->columnCount();
}

QList<int> TShellListViewEx::ColumnOrder() const
{
    QList<int> order;
    const QHeaderView *h = FDetails->header();
    // The logical column at each visual slot, left to right.
    for (int visual = 0; visual < FModel->columnCount(); ++visual) order.append(h->logicalIndex(visual));
    return order;
}

int TShellListViewEx::ColumnWidth(int column) const
{
    return FDetails->header()->sectionSize(column);
}

int TShellListViewEx::ViewWidth() const
{
    // The details view may be hidden behind the icon view, with a stale size.
    return FDetails->isVisible() ? FDetails->viewport()->width() : width();
}

void TShellListViewEx::RebuildColumns(const QList<TListColumn> &columns, const QList<int> &order)
{
    // An empty column list changes nothing.
    if (columns.isEmpty()) return;
    // The trash keeps its columns: its rows have sizes, types, the deletion
    // date and where they came from.
    if (columns.size() == 1 && FShellFileList->FolderType() == itBitBucket) {
        FModel->SetColumnCount(kHeaderCaptionCount);
        UpdateHeader();
        return;
    }
    FModel->SetColumnCount(int(columns.size()));
    // Widths are at least 20; the order is applied after the count has changed.
    for (int i = 0; i < columns.size(); ++i) FDetails->header()->resizeSection(i, qMax(columns[i].Width, 20));
    ApplyColumnOrder(order);
    UpdateHeader();
}

void TShellListViewEx::ShFilter(TShellFileItem *item, bool &accept)
{
    Q_EMIT OnShFilter(this, item, accept);
}

void TShellListViewEx::ShListChange()
{
    UpdateHeader();
    Q_EMIT OnShListChange(this, FShellFileList);
}

void TShellListViewEx::ShFolderGone()
{
    // Falls back to the linked tree's folder when there is one; the signal is raised either way.
    if (FShellTreeView && FShellTreeView->NameSpace()) FShellFileList->Navigate(FShellTreeView->NameSpace());
    Q_EMIT folderGone();
}

// ---- window events ---------------------------------------------------------------

void TShellListViewEx::OnClipboardChanged()
{
    if (FLoading) return;
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    // True when the clipboard holds the shell item-list format; nothing is reported while loading.
    Q_EMIT OnShClipboard(this, data && data->hasFormat(QString::fromLatin1(kShellIDListArrayMime)));
}

void TShellListViewEx::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Showing the widget reports the selection once, subject to the update counters.
    RaiseSelChange();
}

void TShellListViewEx::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        FDetails->setFont(font());
        FIcons->setFont(font());
        // The icon grids are derived from the font height, so the current icon style is set again.
        if (FViewStyle != vsReport) FIcons->SetStyle(FViewStyle);
    }
}
