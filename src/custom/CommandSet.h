#pragma once
// The command set: every named item of the main menu tree, fixed or built
// at run time, is a command that key bindings, gestures, toolbars and the
// click options refer to by its name (the QAction's objectName). This file
// walks that tree and keeps each item's key binding and its parked copy.
//
// An item's current binding is its QAction shortcut, read and written as a
// 16-bit shortcut value (ShortCutKey.h). The parked value ("Tag") is a
// property of the item, from which suspended bindings are re-armed.
//
// User-interface thread only.

#include "custom/ShortCutKey.h"

#include <QList>
#include <QString>

class QAction;
class QMenuBar;
class QWidget;
class TMemIniFile;

// Named items that are not separators, depth first: a sub-menu header comes
// before its items. Items without a name (special folders, launcher and
// folder-list entries) are not commands.
QList<QAction *> CommandItems(const QList<QAction *> &roots);
QList<QAction *> CommandItems(const QMenuBar *menuBar);

// The first command of that name below the roots; nullptr when none.
QAction *FindCommandItem(const QList<QAction *> &roots, const QString &name);

// Whether the item runs through a shared action (cut, copy, select all, the
// view styles) rather than a handler of its own.
bool ItemHasAction(const QAction *item);

TShortCut ItemShortCut(const QAction *item);
void SetItemShortCut(QAction *item, TShortCut shortCut);
int ItemTag(const QAction *item);
void SetItemTag(QAction *item, int tag);

// Names of items built at run time, from their parent's name:
// favorites and tool entries: parent + "_" + the parent's item count before
// insertion as three digits ("mnuFav2_008"); the ten user menus: parent +
// the number ("mnuHdnMenu3"); drives: parent + the drive's letter or name.
QString GeneratedItemName(const QString &parentName, int itemCount);
QString NumberedItemName(const QString &parentName, int number);

// Section and file names of the key-binding file.
inline const char *const kShortCutSection = "ShortCut";
inline const char *const kShortCutFile = "ShortCut.ini";

// Applies a binding file: every item gets the key its name has in section
// "ShortCut"; a missing, empty or unreadable key text leaves it unbound.
void ApplyShortCutFile(const TMemIniFile &ini, const QList<QAction *> &items);
// Parks each item's current binding in its Tag.
void StoreShortCut(const QList<QAction *> &items);
// Unbinds every item (the Tags are kept).
void SuspendShortCut(const QList<QAction *> &items);
// Binds every item whose Tag holds a key to that key.
void RestoreShortCut(const QList<QAction *> &items);

// Items inside a menu that is never shown are also added to `window`, so
// that their keys work although their menu never opens.
void ExposeHiddenItemKeys(QWidget *window, const QList<QAction *> &items);

// When two enabled commands of `window` share a key, Qt runs neither; this
// runs the first of them in menu order instead, as the menu itself would.
void InstallFirstCommandWins(QWidget *window, std::function<QList<QAction *>()> items);
