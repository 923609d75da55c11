#pragma once
// Building the favorites into menus and trees. Pure builders over a record
// list: no file-system call, so a favorite on a mount that does not answer
// never holds up a menu or the tree.
//
// User-interface thread only.

#include "util/RecordList.h"

#include <functional>

class QAction;
class QMenu;
class QObject;
class QTreeWidget;
class QTreeWidgetItem;

// Count of the fixed items at the head of the favorites menu; favorites
// follow from this position.
inline constexpr int kFavoriteMenuFixedItems = 8;

// Role of a favorites tree node that holds its record's position.
inline constexpr int kFavoriteIndexRole = 0x0100; // Qt::UserRole

// A new item at the end of `parent`: caption = title, hint = path, the
// key binding, named parent's name + "_" + the parent's item count as three
// digits. A folder (empty path) becomes a sub-menu; a favorite runs
// `open` with its path when chosen. The parent menu owns the item.
QAction *AddFavoriteMenuItem(QMenu *parent, const QString &title, int shortCut,
                             const QString &path, const std::function<void(const QString &path)> &open);

// Builds the records from position 1 into `target`, each below the folder
// its level puts it in (a level deeper than the open folders allows stays
// in the innermost one). With `storeNames` each record's sMenuName takes its
// item's name. Returns the items by record position (index 0: null).
QList<QAction *> BuildFavoriteMenu(QMenu *target, TRecordList &list, bool storeNames,
                                   const std::function<void(const QString &path)> &open);

// Removes and frees the items of `menu` from position `keep` on.
void ClearFavoriteMenu(QMenu *menu, int keep = kFavoriteMenuFixedItems);

// Adds one node per record from position 1 below `root`, carrying the
// record's position in kFavoriteIndexRole; a folder gets `folderIcon`,
// a favorite `favoriteIcon`. Returns the nodes by record position
// (index 0: the root).
QList<QTreeWidgetItem *> BuildFavoriteTree(QTreeWidgetItem *root, const TRecordList &list);

// The record position a node carries; 0 for none.
int FavoriteIndexOf(const QTreeWidgetItem *node);
// The depth of a node: the root is 0, its children 1.
int NodeLevel(const QTreeWidgetItem *node);

// Tree-node icons: folders and favorites.
void SetFavoriteNodeIcon(QTreeWidgetItem *node, bool folder);
