#pragma once
// What a drop of files onto a folder of the list or the tree does, and
// carrying it out.
//
// Threads: user-interface thread only.

#include <QByteArray>
#include <QList>
#include <QPoint>

class QDropEvent;
class QWidget;

// Ctrl+Shift links, Shift moves, Ctrl copies; without keys a move on the
// same file system and a copy across, as desktops do; limited to the
// actions offered. Ignore when the drop would put an entry onto itself or
// move it into the folder it is in.
Qt::DropAction DropActionFor(const QList<QByteArray> &sources, const QByteArray &folder, Qt::KeyboardModifiers keys,
                             Qt::DropActions possible);
// A drop made with the right button (or Alt) asks what to do: false when
// the user cancelled; action becomes the choice.
bool ConfirmDropAction(QDropEvent *event, QPoint screenPos, Qt::DropAction &action, QWidget *parent);
// Carries out the drop after the drag has ended (a long copy must not
// hold the dragging program waiting).
void RunDrop(QWidget *owner, QList<QByteArray> sources, QByteArray folder, Qt::DropAction action);

#include <functional>

class QAbstractItemView;

// Makes an item view take drops of files onto its folders: folderAt names
// the folder under a viewport point (empty for none), hover hears every
// drag move (nothing: the drag left or dropped). The view scrolls when the
// pointer is within a line of an edge.
void InstallFolderDrops(QAbstractItemView *view, std::function<QByteArray(QPoint)> folderAt,
                        std::function<void(const QPoint *)> hover = {});
