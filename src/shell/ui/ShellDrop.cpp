/*
 * Decides and carries out drops of files onto folders of the list and tree views, and starts drags
 * out of them. DropActionFor turns the modifier keys and the file systems of source and target
 * into an action, ConfirmDropAction offers a menu for right-button drops, and TakeFolderDrop ties
 * both to one drag event and hands an accepted drop to RunDrop, which starts the copy, move or
 * link job on a later event-loop pass. InstallFolderDrops puts a TFolderDropFilter on a view's
 * viewport, so each drag enter, move and drop there goes through TakeFolderDrop with the folder
 * under the pointer.
 */
#include "shell/ui/ShellDrop.h"

#include "shell/FileOperation.h"
#include "shell/ShellDragData.h"
#include "shell/ShellIDList.h"
#include "shell/ShellNamespace.h"
#include "shell/ui/FileJobRunner.h"
#include "shell/ui/ShellClipboard.h"
#include "shell/ui/ShellFileOperation.h"
#include "util/PathText.h"

#include <QAbstractItemView>
#include <QDrag>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include <sys/stat.h>

namespace {

// The device number of the path's own entry (lstat, so a symbolic link is not followed), or
// dev_t(-1) when it cannot be read; two paths that both fail therefore count as the same file
// system.
dev_t DeviceOf(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 ? st.st_dev : dev_t(-1);
}

} // namespace

// Worked case: no keys, the first source and the folder both on device 2049, so want is Move; if
// the source offers only Copy and Link, Move is not possible and the loop below picks Copy, the
// first offered.
Qt::DropAction DropActionFor(const QList<QByteArray> &sources, const QByteArray &folder, Qt::KeyboardModifiers keys,
                             Qt::DropActions possible)
{
    Qt::DropAction want;
    if ((keys & Qt::ControlModifier) && (keys & Qt::ShiftModifier)) want = Qt::LinkAction;
    else if (keys & Qt::ShiftModifier) want = Qt::MoveAction;
    else if (keys & Qt::ControlModifier) want = Qt::CopyAction;
    else want = DeviceOf(sources.value(0)) == DeviceOf(folder) ? Qt::MoveAction : Qt::CopyAction;
    Qt::DropAction action = Qt::IgnoreAction;
    if (possible & want) {
        action = want;
    } else {
        // Fallback order is copy, move, link; when none of them is offered the action stays
        // IgnoreAction.
        for (Qt::DropAction a : {Qt::CopyAction, Qt::MoveAction, Qt::LinkAction}) {
            if (possible & a) {
                action = a;
                break;
            }
        }
    }
    // Checked after the action is final: a source equal to the folder refuses every action, a
    // source already in the folder refuses only a move (a copy there passes). One such source
    // refuses the whole drop.
    for (const QByteArray &s : sources)
        if (s == folder || (action == Qt::MoveAction && ParentOf(s) == folder)) return Qt::IgnoreAction;
    return action;
}

void RunDrop(QWidget *owner, QList<QByteArray> sources, QByteArray folder, Qt::DropAction action)
{
    // The lambda holds copies of the lists and the action; guard becomes null if the owner is
    // deleted, and the timer bound to owner does not fire after owner is gone.
    QPointer<QWidget> guard(owner);
    // A zero timeout runs the job from the event loop after the drop event has returned, so the
    // dragging side is not kept waiting for the job.
    QTimer::singleShot(0, owner, [guard, sources, folder, action] {
        QStringList texts;
        // Copy and move take text paths; the link job keeps the byte paths as they came.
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

bool DragThresholdPassed(QPoint pressed, QPoint now)
{
    // Strictly more than kDragThreshold on either axis: a move of (5, 5) does not start a drag, a
    // move of (6, 0) does.
    return qAbs(now.x() - pressed.x()) > kDragThreshold || qAbs(now.y() - pressed.y()) > kDragThreshold;
}

bool IsRightButtonDrag(const QMimeData *data)
{
    // Null data counts as no mark.
    return data && data->hasFormat(QLatin1String(kRightDragMime));
}

void ExecShellDrag(QWidget *source, const TShellIDList &list, Qt::MouseButton button)
{
    if (!list.Count()) return;
    // The entries' allowed effects, read as bit 1 copy, bit 2 move, bit 4 link; when none of the
    // three is set no drag starts.
    const quint32 effects = list.GetOKEffects();
    Qt::DropActions actions;
    if (effects & 1) actions |= Qt::CopyAction;
    if (effects & 2) actions |= Qt::MoveAction;
    if (effects & 4) actions |= Qt::LinkAction;
    if (!actions) return;
    QMimeData *data = MakeDragData(list);
    // The mark is added only for a right-button drag, so a left drag drops without a menu.
    if (button == Qt::RightButton) data->setData(QLatin1String(kRightDragMime), QByteArrayLiteral("1"));
    auto *drag = new QDrag(source);
    drag->setMimeData(data);
    // Move is the default when it is offered, otherwise copy; exec runs its own event loop until
    // the drag ends.
    drag->exec(actions, actions & Qt::MoveAction ? Qt::MoveAction : Qt::CopyAction);
}

bool ConfirmDropAction(QDropEvent *e, QPoint screenPos, Qt::DropAction &action, QWidget *parent)
{
    // No menu unless a right button is held, Alt is held, or the data carries this program's
    // right-drag mark; the action chosen by the keys then stands.
    if (!(e->buttons() & Qt::RightButton) && !(e->modifiers() & Qt::AltModifier) && !IsRightButtonDrag(e->mimeData()))
        return true;
    QMenu menu(parent);
    QAction *copy = menu.addAction(QStringLiteral("ここにコピー(&C)"));
    QAction *move = menu.addAction(QStringLiteral("ここに移動(&M)"));
    QAction *link = menu.addAction(QStringLiteral("ここにショートカットを作成(&S)"));
    menu.addSeparator();
    // The cancel entry has no handle: choosing it, or closing the menu (exec returns null), leaves
    // the action IgnoreAction.
    menu.addAction(QStringLiteral("キャンセル"));
    // Entries for actions the source does not offer are shown but disabled.
    copy->setEnabled(e->possibleActions() & Qt::CopyAction);
    move->setEnabled(e->possibleActions() & Qt::MoveAction);
    link->setEnabled(e->possibleActions() & Qt::LinkAction);
    // The entry the keys chose is the highlighted default.
    menu.setDefaultAction(action == Qt::MoveAction ? move : action == Qt::LinkAction ? link : copy);
    QAction *chosen = menu.exec(screenPos);
    action = chosen == copy   ? Qt::CopyAction
             : chosen == move ? Qt::MoveAction
             : chosen == link ? Qt::LinkAction
                              : Qt::IgnoreAction;
    return action != Qt::IgnoreAction;
}

// Called for enter, move and drop events alike; only the drop asks allowDrop, shows the menu and
// runs the job, so moving over a folder never opens a menu.
Qt::DropAction TakeFolderDrop(QDropEvent *e, const QByteArray &folder, QWidget *owner, QPoint screenPos,
                              const std::function<bool()> &allowDrop)
{
    QList<QByteArray> sources;
    Qt::DropAction action = Qt::IgnoreAction;
    // No folder, or data that yields no files, leaves the action ignored.
    if (!folder.isEmpty() && FilesOfMimeData(e->mimeData(), sources))
        action = DropActionFor(sources, folder, e->modifiers(), e->possibleActions());
    const bool drop = e->type() == QEvent::Drop;
    if (action != Qt::IgnoreAction && drop
        && ((allowDrop && !allowDrop()) || !ConfirmDropAction(e, screenPos, action, owner)))
        action = Qt::IgnoreAction;
    if (action == Qt::IgnoreAction) {
        e->ignore();
        return action;
    }
    e->setDropAction(action);
    e->accept();
    // The job's owner is the top-level window of the owner, not the view itself.
    if (drop) RunDrop(owner->window(), sources, folder, action);
    return action;
}

namespace {

// Viewport event filter that routes drag events to TakeFolderDrop; its parent is the view, so it
// goes with it.
class TFolderDropFilter : public QObject
{
public:
    TFolderDropFilter(QAbstractItemView *view, std::function<QByteArray(QPoint)> folderAt,
                      std::function<void(const QPoint *)> hover)
        : QObject(view), FView(view), FFolderAt(std::move(folderAt)), FHover(std::move(hover))
    {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: break;
        // Leaving only clears the hover mark, and the event is consumed.
        case QEvent::DragLeave:
            if (FHover) FHover(nullptr);
            return true;
        default: return false;
        }
        auto *e = static_cast<QDropEvent *>(event);
        const QPoint pos = e->position().toPoint();
        if (event->type() != QEvent::Drop) {
            if (FHover) FHover(&pos);
            QWidget *viewport = FView->viewport();
            // Auto-scroll: within one font line of the top or bottom edge each drag move steps the
            // scroll bar one line; with a 16-pixel line and a 400-pixel viewport, y below 16
            // scrolls up and y above 384 scrolls down.
            const int margin = FView->fontMetrics().height();
            if (pos.y() < margin) FView->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
            else if (pos.y() > viewport->height() - margin)
                FView->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        } else if (FHover) {
            // On the drop the hover mark is cleared before the drop is taken.
            FHover(nullptr);
        }
        // Every drag event reaching here is consumed whether TakeFolderDrop accepted or ignored
        // it, so the view's own drag handling never sees them.
        TakeFolderDrop(e, FFolderAt(pos), FView, FView->viewport()->mapToGlobal(pos));
        return true;
    }

private:
    QAbstractItemView *FView;
    std::function<QByteArray(QPoint)> FFolderAt;
    std::function<void(const QPoint *)> FHover;
};

} // namespace

void InstallFolderDrops(QAbstractItemView *view, std::function<QByteArray(QPoint)> folderAt,
                        std::function<void(const QPoint *)> hover)
{
    // Drag events are delivered to the viewport, so the viewport must accept drops and carry the
    // filter.
    view->viewport()->setAcceptDrops(true);
    view->viewport()->installEventFilter(new TFolderDropFilter(view, std::move(folderAt), std::move(hover)));
}
