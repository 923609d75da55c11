#pragma once
// What a drop of files onto a folder of the list or the tree does, and
// carrying it out.
//
// Threads: user-interface thread only.

#include <QByteArray>
#include <QList>
#include <QPoint>

class QDropEvent;
class QMimeData;
class QWidget;
class TShellIDList;

// A drag starts once the pointer has moved more than this many pixels in X
// or in Y from the press, whatever the desktop's own distance is.
inline constexpr int kDragThreshold = 5;
bool DragThresholdPassed(QPoint pressed, QPoint now);

// Drags a selection out with the effects its entries allow (nothing happens
// when they allow none). A drag begun with the right button carries a mark
// that makes this program's drop targets ask what to do: the button is up
// by the time of the drop, and other programs never see it.
void ExecShellDrag(QWidget *source, const TShellIDList &list, Qt::MouseButton button);
inline constexpr char kRightDragMime[] = "application/x-brellin-right-drag";
bool IsRightButtonDrag(const QMimeData *data);

// Ctrl+Shift links, Shift moves, Ctrl copies; without keys a move on the
// same file system and a copy across, as desktops do; limited to the
// actions offered. Ignore when the drop would put an entry onto itself or
// move it into the folder it is in.
Qt::DropAction DropActionFor(const QList<QByteArray> &sources, const QByteArray &folder, Qt::KeyboardModifiers keys,
                             Qt::DropActions possible);
// A drop made with the right button (a right-button drag of this program,
// or Alt held) asks what to do: false when the user cancelled; action
// becomes the choice.
bool ConfirmDropAction(QDropEvent *event, QPoint screenPos, Qt::DropAction &action, QWidget *parent);
// Carries out the drop after the drag has ended (a long copy must not
// hold the dragging program waiting).
void RunDrop(QWidget *owner, QList<QByteArray> sources, QByteArray folder, Qt::DropAction action);

#include <functional>

class QAbstractItemView;

// A drag event (enter, move or drop) over a folder that takes files: picks
// the action (DropActionFor), accepts or ignores the event, and on a drop
// asks allowDrop (when given), asks the user for a right-button drag
// (ConfirmDropAction at screenPos) and runs it (RunDrop with the owner's
// window). An empty folder takes nothing. Returns the action taken.
Qt::DropAction TakeFolderDrop(QDropEvent *event, const QByteArray &folder, QWidget *owner, QPoint screenPos,
                              const std::function<bool()> &allowDrop = {});

// Makes an item view take drops of files onto its folders: folderAt names
// the folder under a viewport point (empty for none), hover hears every
// drag move (nothing: the drag left or dropped). The view scrolls when the
// pointer is within a line of an edge.
void InstallFolderDrops(QAbstractItemView *view, std::function<QByteArray(QPoint)> folderAt,
                        std::function<void(const QPoint *)> hover = {});
