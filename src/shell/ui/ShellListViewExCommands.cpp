// TShellListViewEx: the standard commands, the merged context menu, dragging
// the selection out and dropping files onto rows and the list's folder.

#include "shell/ui/ShellListViewEx.h"

#include "shell/FileOperation.h"
#include "shell/ShellDragData.h"
#include "shell/ShellFileItem.h"
#include "shell/ShellIDList.h"
#include "shell/ui/FileJobRunner.h"
#include "shell/ui/NotifyPause.h"
#include "shell/ui/ShellClipboard.h"
#include "shell/ui/ShellDrop.h"
#include "shell/ui/ShellFileOperation.h"
#include "shell/ui/ShellPopupMenu.h"
#include "shell/ui/ShellTreeViewEx.h"
#include "util/PathText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include <sys/stat.h>
#include <utility>

// Filter installed on each item view's viewport. It hands only the four drag-and-drop event types
// to Handler and lets every other event through; Handler must be set before the first such event
// arrives, as InstallDropHandling does right after construction.
class TListDropFilter : public QObject
{
public:
    explicit TListDropFilter(TShellListViewEx *owner) : QObject(owner), FOwner(owner) {}
    std::function<bool(QWidget *, QEvent *)> Handler;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::DragLeave:
        // The handler's result decides whether the event is consumed, so a true keeps the view's
        // own drag-and-drop code from seeing it.
        case QEvent::Drop: return Handler(static_cast<QWidget *>(watched), event);
        default: return false;
        }
    }

private:
    TShellListViewEx *FOwner;
};

namespace {

// The entry exists as what it was (a file or a folder).
bool StillThere(const QByteArray &path, bool wasFolder)
{
    struct stat st;
    // lstat does not follow a symbolic link, so the link itself is judged. An empty path counts as
    // gone.
    return !path.isEmpty() && ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) == wasFolder;
}

// True only for an existing directory, following symbolic links; a path that stat cannot read
// yields false.
bool IsFolderPath(const QByteArray &path)
{
    struct stat st;
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

bool TShellListViewEx::InvokeCommand(TShInvokeCommand command)
{
    bool ok = false;
    const TNotifyPause pause(this);
    // Paste targets the list's own folder and needs a file-system path and files on the clipboard;
    // the list is refilled after any paste attempt, whatever its result. In every other case ok
    // stays false.
    if (command == icPaste) {
        const QString folder = Path();
        if (!folder.isEmpty() && FShellFileList->HasFileSystemPath() && ClipboardHasFiles()) {
            ok = PasteClipboardInto(folder, window());
            RefreshFiles();
        }
    } else if (TShellIDList *selection = FShellFileList->SelectedIDList(); selection && selection->Count()) {
        // Only the first selected entry is checked after icDelete. Its absence is taken to mean
        // the whole selection went, so all selected rows are removed.
        const QByteArray first = PathsOfIDList(*selection).value(0);
        // Taken before the command runs, so StillThere can tell an entry that is gone from one
        // replaced by an entry of the other kind.
        const bool wasFolder = IsFolderPath(first);
        ok = ::InvokeCommand(*selection, window(), command);
        if (ok && command == icLink && FShellFileList->HasFileSystemPath()) RefreshFiles();
        if (ok && command == icDelete && !StillThere(first, wasFolder)) FShellFileList->RemoveSelected();
    }
    return ok;
}

// False only when ShellPopupMenu is unset or is not a TShellPopupMenu, so the caller can fall
// back. An empty selection raises popupRequested for the background menu and still counts as
// handled.
bool TShellListViewEx::PopupForSelection(QPoint globalPos)
{
    auto *menu = qobject_cast<TShellPopupMenu *>(FShellPopupMenu.data());
    if (!menu) return false;
    TShellIDList *selection = FShellFileList->SelectedIDList();
    if (!selection || !selection->Count()) {
        Q_EMIT popupRequested(globalPos); // the background menu
        return true;
    }
    {
        // The pause covers the menu and its follow-up work only and ends before FDragState is
        // cleared.
        const TNotifyPause pause(this);
        const QByteArray first = PathsOfIDList(*selection).value(0);
        const bool wasFolder = IsFolderPath(first);
        menu->SetPopupComponent(this);
        // Popup returns the code of the command it ran, or 0. The cases keep the rows in step:
        // after a delete, rows are removed without a refill, while a new link needs a refill to
        // show up.
        switch (menu->Popup(*selection, globalPos)) {
        case scLink:
            if (FShellFileList->HasFileSystemPath()) RefreshFiles();
            break;
        case scDelete:
            if (!StillThere(first, wasFolder)) FShellFileList->RemoveSelected();
            // A deleted folder leaves the tree too.
            if (FShellTreeView) FShellTreeView->RefreshFolder();
            break;
        // Popup only reports the rename; the in-place edit is started here.
        case scRename: EditFocused(); break;
        case scCut: Repaint(); break; // the ghosted look of the cut rows
        default: break;
        }
    }
    FDragState = false;
    return true;
}

// Any press first drops a menu held from an earlier press. Only a left or right press on a row
// arms a drag; a press on empty space leaves the move to the view.
void TShellListViewEx::ViewMousePress(QAbstractItemView *view, QMouseEvent *event)
{
    FMenuHeld = false;
    const QPoint pos = event->position().toPoint();
    const bool onRow = view->indexAt(pos).isValid();
    FPressButton = onRow && (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) ? event->button()
                                                                                                      : Qt::NoButton;
    FPressPoint = pos;
}

TShellListViewEx::TPressMove TShellListViewEx::ViewMouseMove(QMouseEvent *event, Qt::MouseButton &button)
{
    if (FPressButton == Qt::NoButton) return TPressMove::Pass;
    // The armed button is no longer down, for example because its release never reached
    // ViewMouseRelease, so the drag is given up.
    if (!(event->buttons() & FPressButton)) {
        FPressButton = Qt::NoButton;
        return TPressMove::Pass;
    }
    // DragThresholdPassed is given the press point and the current point. Until the move passes
    // it, the row keeps the move.
    if (!DragThresholdPassed(FPressPoint, event->position().toPoint())) return TPressMove::Wait;
    button = FPressButton;
    FPressButton = Qt::NoButton;
    FMenuHeld = false; // the drag takes the place of the menu
    return TPressMove::Drag;
}

void TShellListViewEx::ViewMouseRelease(QMouseEvent *event)
{
    // A release of any other button than the armed one changes nothing.
    if (event->button() != FPressButton) return;
    FPressButton = Qt::NoButton;
    if (FMenuHeld) {
        FMenuHeld = false;
        // After the release has been dealt with, as a menu opened by the
        // release would be.
        QMetaObject::invokeMethod(
            this, [this, at = FHeldMenuPos] { ShowPopupMenu(at); }, Qt::QueuedConnection);
    }
}

// A keyboard menu, or a mouse menu without an armed right press, opens at once. A mouse menu
// during a right press waits for the release, or is dropped if a drag starts first.
void TShellListViewEx::ViewContextMenu(QContextMenuEvent *event)
{
    // Accepted in both branches so the event is not passed on to parent widgets.
    event->accept();
    if (event->reason() == QContextMenuEvent::Mouse && FPressButton == Qt::RightButton) {
        FMenuHeld = true;
        FHeldMenuPos = event->globalPos();
        return;
    }
    ShowPopupMenu(event->globalPos());
}

void TShellListViewEx::BeginDrag(Qt::MouseButton button)
{
    TShellIDList *selection = FShellFileList->SelectedIDList();
    // A drag needs a non-empty selection with at least one allowed effect; only then are
    // OnShBeginDrag handlers asked, and any handler can veto.
    if (!selection || !selection->Count() || !selection->GetOKEffects()) return;
    bool canDrag = true;
    Q_EMIT OnShBeginDrag(this, button, canDrag);
    if (canDrag) StartShellDrag(button);
}

void TShellListViewEx::StartShellDrag(Qt::MouseButton button)
{
    TShellIDList *selection = FShellFileList->SelectedIDList();
    if (!selection || !selection->Count()) return;
    FDragState = true;
    ExecShellDrag(this, *selection, button);
    FDragState = false;
}

QString TShellListViewEx::DropFolderAt(QPoint viewportPos, int *row) const
{
    if (row) *row = -1;
    const QModelIndex index = ItemView()->indexAt(viewportPos);
    if (index.isValid()) {
        TShellFileItem *item = FShellFileList->FileItem(index.row());
        if (item && item->IsFolder() && item->HasShAttributesOf(iaDropTarget) && !item->PathBytes().isEmpty()) {
            if (row) *row = index.row();
            return DecodeFileName(item->PathBytes());
        }
    }
    return FShellFileList->HasFileSystemPath() ? Path() : QString();
}

void TShellListViewEx::InstallDropHandling()
{
    // Only the item views that exist at the call get the filter, so this must run after both views
    // are made.
    FDropFilter = new TListDropFilter(this);
    FDropFilter->Handler = [this](QWidget *viewport, QEvent *event) { return HandleDragEvent(viewport, event); };
    for (QAbstractItemView *view : findChildren<QAbstractItemView *>()) {
        view->setDragEnabled(true);
        view->viewport()->setAcceptDrops(true);
        view->viewport()->installEventFilter(FDropFilter);
    }
}

bool TShellListViewEx::HandleDragEvent(QWidget *viewport, QEvent *event)
{
    // Events from the viewport of the style not shown are not handled and pass on.
    if (viewport != ItemView()->viewport()) return false;
    if (event->type() == QEvent::DragLeave) {
        FDropRow = -1;
        // std::exchange clears the refusal and returns its old value, so OnShDragLeave is raised
        // only for a drag that was accepted.
        if (!std::exchange(FDragRefused, false)) Q_EMIT OnShDragLeave(this);
        return true;
    }
    auto *e = static_cast<QDropEvent *>(event);
    const QPoint pos = e->position().toPoint();
    if (event->type() == QEvent::DragEnter) {
        // Asked once, on entry; a refusal then lasts until the drag leaves or drops.
        bool accept = true;
        Q_EMIT OnShDragEnter(this, e->mimeData(), e->modifiers(), pos.x(), pos.y(), accept);
        FDragRefused = !accept;
    }
    if (FDragRefused) {
        // A drop ends the drag, so the refusal is reset here; DragLeave resets it otherwise.
        if (event->type() == QEvent::Drop) FDragRefused = false;
        e->ignore();
        return true;
    }
    int row = -1;
    const QByteArray folder = EncodeFileName(DropFolderAt(pos, &row));
    // FDropRow holds the hovered folder row during the drag and is cleared on the drop.
    FDropRow = event->type() == QEvent::Drop ? -1 : row;
    if (event->type() != QEvent::Drop)
        Q_EMIT OnShDragOver(this, row >= 0 ? FShellFileList->FileItem(row) : nullptr, e->modifiers(), pos.x(), pos.y());
    if (event->type() != QEvent::Drop) {
        // Scrolls when the pointer is within a line of an edge.
        QAbstractItemView *view = ItemView();
        // The margin is one line of the widget's font, for example 16 pixels, and each event steps
        // the scroll bar once.
        const int margin = fontMetrics().height();
        if (pos.y() < margin) view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        else if (pos.y() > viewport->height() - margin)
            view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        if (pos.x() < margin) view->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        else if (pos.x() > viewport->width() - margin)
            view->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    }
    // The callback captures e, row and pos by reference, so it is valid only while this call runs.
    TakeFolderDrop(e, folder, this, viewport->mapToGlobal(pos), [&] {
        bool defaultAction = true;
        Q_EMIT OnShDragDrop(this, e->mimeData(), row >= 0 ? FShellFileList->FileItem(row) : nullptr, e->modifiers(),
                            pos.x(), pos.y(), defaultAction);
        return defaultAction;
    });
    // Every drag event on the shown viewport is consumed, including refused ones.
    return true;
}
