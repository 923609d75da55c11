// TShellListViewEx: the standard commands, the merged context menu, dragging
// the selection out and dropping files onto rows and the list's folder.

#include "shell/ui/ShellListViewEx.h"

#include "shell/FileOperation.h"
#include "shell/ShellDragData.h"
#include "shell/ShellFileItem.h"
#include "shell/ShellIDList.h"
#include "shell/ui/FileJobRunner.h"
#include "shell/ui/ShellClipboard.h"
#include "shell/ui/ShellFileOperation.h"
#include "shell/ui/ShellPopupMenu.h"
#include "util/PathText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include <sys/stat.h>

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
    return !path.isEmpty() && ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) == wasFolder;
}

bool IsFolderPath(const QByteArray &path)
{
    struct stat st;
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

dev_t DeviceOf(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 ? st.st_dev : dev_t(-1);
}

QByteArray ParentOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

// What a drop does: Ctrl+Shift links, Shift moves, Ctrl copies; without
// keys, a move on the same file system and a copy across, as desktops do.
Qt::DropAction DropActionFor(const QList<QByteArray> &sources, const QByteArray &folder, Qt::KeyboardModifiers keys,
                             Qt::DropActions possible)
{
    Qt::DropAction want;
    if ((keys & Qt::ControlModifier) && (keys & Qt::ShiftModifier)) want = Qt::LinkAction;
    else if (keys & Qt::ShiftModifier) want = Qt::MoveAction;
    else if (keys & Qt::ControlModifier) want = Qt::CopyAction;
    else want = DeviceOf(sources.value(0)) == DeviceOf(folder) ? Qt::MoveAction : Qt::CopyAction;
    if (possible & want) return want;
    for (Qt::DropAction a : {Qt::CopyAction, Qt::MoveAction, Qt::LinkAction})
        if (possible & a) return a;
    return Qt::IgnoreAction;
}

// Carries out a drop after the drag has ended (a long copy must not hold
// the dragging program waiting).
void RunDrop(QWidget *owner, QList<QByteArray> sources, QByteArray folder, Qt::DropAction action)
{
    QPointer<QWidget> guard(owner);
    QTimer::singleShot(0, owner, [guard, sources, folder, action] {
        QStringList texts;
        for (const QByteArray &s : sources) texts.append(DecodeFileName(s));
        const QString target = DecodeFileName(folder);
        if (action == Qt::MoveAction) {
            ShellMoveFiles(texts, target, FOF_ALLOWUNDO, guard);
        } else if (action == Qt::LinkAction) {
            TLinkJob job(sources, folder);
            RunFileJob(&job, guard, QStringLiteral("ショートカットを作成しています..."), true);
        } else {
            ShellCopyFiles(texts, target, FOF_ALLOWUNDO, guard);
        }
    });
}

} // namespace

bool TShellListViewEx::InvokeCommand(TShInvokeCommand command)
{
    bool ok = false;
    SuspendChangeNotify();
    if (command == icPaste) {
        const QString folder = Path();
        if (!folder.isEmpty() && FShellFileList->HasFileSystemPath() && ClipboardHasFiles()) {
            ok = PasteClipboardInto(folder, window());
            RefreshFiles();
        }
    } else if (TShellIDList *selection = FShellFileList->SelectedIDList(); selection && selection->Count()) {
        const QByteArray first = PathsOfIDList(*selection).value(0);
        const bool wasFolder = IsFolderPath(first);
        ok = ::InvokeCommand(*selection, window(), command);
        if (ok && command == icLink && FShellFileList->HasFileSystemPath()) RefreshFiles();
        if (ok && command == icDelete && !StillThere(first, wasFolder)) FShellFileList->RemoveSelected();
    }
    ResumeChangeNotify();
    return ok;
}

bool TShellListViewEx::PopupForSelection(QPoint globalPos)
{
    auto *menu = qobject_cast<TShellPopupMenu *>(FShellPopupMenu.data());
    if (!menu) return false;
    TShellIDList *selection = FShellFileList->SelectedIDList();
    if (!selection || !selection->Count()) {
        Q_EMIT popupRequested(globalPos); // the background menu
        return true;
    }
    SuspendChangeNotify();
    const QByteArray first = PathsOfIDList(*selection).value(0);
    const bool wasFolder = IsFolderPath(first);
    menu->SetPopupComponent(this);
    switch (menu->Popup(*selection, globalPos)) {
    case scLink:
        if (FShellFileList->HasFileSystemPath()) RefreshFiles();
        break;
    case scDelete:
        if (!StillThere(first, wasFolder)) FShellFileList->RemoveSelected();
        break;
    case scRename: EditFocused(); break;
    case scCut: Repaint(); break; // the ghosted look of the cut rows
    default: break;
    }
    ResumeChangeNotify();
    FDragState = false;
    return true;
}

void TShellListViewEx::StartShellDrag(Qt::MouseButton button)
{
    TShellIDList *selection = FShellFileList->SelectedIDList();
    if (!selection || !selection->Count()) return;
    const quint32 effects = selection->GetOKEffects();
    Qt::DropActions actions;
    if (effects & 1) actions |= Qt::CopyAction;
    if (effects & 2) actions |= Qt::MoveAction;
    if (effects & 4) actions |= Qt::LinkAction;
    if (!actions) return;
    auto *drag = new QDrag(this);
    drag->setMimeData(MakeDragData(*selection));
    FDragState = true;
    drag->exec(actions, actions & Qt::MoveAction ? Qt::MoveAction : Qt::CopyAction);
    FDragState = false;
    Q_UNUSED(button);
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
    if (viewport != ItemView()->viewport()) return false;
    if (event->type() == QEvent::DragLeave) {
        FDropRow = -1;
        return true;
    }
    auto *e = static_cast<QDropEvent *>(event);
    QList<QByteArray> sources;
    const QPoint pos = e->position().toPoint();
    int row = -1;
    const QByteArray folder = EncodeFileName(DropFolderAt(pos, &row));
    if (folder.isEmpty() || !FilesOfMimeData(e->mimeData(), sources)) {
        e->ignore();
        return true;
    }
    // Nothing is dropped onto itself or into the folder it is already in
    // (unless as a link).
    Qt::DropAction action = DropActionFor(sources, folder, e->modifiers(), e->possibleActions());
    for (const QByteArray &s : sources)
        if (s == folder || (action == Qt::MoveAction && ParentOf(s) == folder)) action = Qt::IgnoreAction;
    FDropRow = row;
    if (event->type() != QEvent::Drop) {
        // Scrolls when the pointer is within a line of an edge.
        QAbstractItemView *view = ItemView();
        const int margin = fontMetrics().height();
        if (pos.y() < margin) view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        else if (pos.y() > viewport->height() - margin) view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        if (pos.x() < margin) view->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        else if (pos.x() > viewport->width() - margin) view->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        if (action == Qt::IgnoreAction) {
            e->ignore();
        } else {
            e->setDropAction(action);
            e->accept();
        }
        return true;
    }
    FDropRow = -1;
    bool defaultAction = true;
    Q_EMIT OnShDragDrop(this, e->mimeData(), row >= 0 ? FShellFileList->FileItem(row) : nullptr, e->modifiers(),
                        pos.x(), pos.y(), defaultAction);
    if (!defaultAction || action == Qt::IgnoreAction) {
        e->ignore();
        return true;
    }
    // A drop made with the right button (or Alt) asks what to do.
    if ((e->buttons() & Qt::RightButton) || (e->modifiers() & Qt::AltModifier)) {
        QMenu menu(this);
        QAction *copy = menu.addAction(QStringLiteral("ここにコピー(&C)"));
        QAction *move = menu.addAction(QStringLiteral("ここに移動(&M)"));
        QAction *link = menu.addAction(QStringLiteral("ここにショートカットを作成(&S)"));
        menu.addSeparator();
        menu.addAction(QStringLiteral("キャンセル"));
        copy->setEnabled(e->possibleActions() & Qt::CopyAction);
        move->setEnabled(e->possibleActions() & Qt::MoveAction);
        link->setEnabled(e->possibleActions() & Qt::LinkAction);
        menu.setDefaultAction(action == Qt::MoveAction ? move : action == Qt::LinkAction ? link : copy);
        QAction *chosen = menu.exec(viewport->mapToGlobal(pos));
        action = chosen == copy ? Qt::CopyAction : chosen == move ? Qt::MoveAction : chosen == link ? Qt::LinkAction : Qt::IgnoreAction;
        if (action == Qt::IgnoreAction) {
            e->ignore();
            return true;
        }
    }
    e->setDropAction(action);
    e->accept();
    RunDrop(window(), sources, folder, action);
    return true;
}
