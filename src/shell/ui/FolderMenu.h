#pragma once
// Folder menus: one entry per sub-folder of a folder, each entry a sub-menu
// that lists that folder's own sub-folders when it opens, so the user can
// walk down the tree from a menu. Each sub-menu starts with an item for the
// folder itself, which opens it.
//
// A menu taller than the screen goes on in further columns (Qt starts a new
// column where the next entry would pass the bottom of the screen); folder
// menus never scroll instead.
//
// The folder is read on the user-interface thread when the menu opens, at
// most MaxFolderMenuEntries names, so a huge folder stays cheap.
//
// User-interface thread only.

#include <QString>
#include <QStringList>

#include <functional>

class QMenu;

constexpr int MaxFolderMenuEntries = 300;

// The sub-folders of a folder: directories (links to directories too), dot
// folders only with includeHidden, the first `limit` the folder yields, in
// name order. An unreadable folder gives none.
QStringList SubFolderNames(const QString &folder, bool includeHidden, int limit = MaxFolderMenuEntries);

// Replaces the menu's entries by the sub-folders of `folder` (a path with
// or without the trailing "/"). Each entry's caption is the name, its tool
// tip and status tip the full path; choosing the folder's own item in any
// sub-menu calls `open` with that folder's path.
void FillFolderMenu(QMenu *menu, const QString &folder, bool includeHidden,
                    const std::function<void(const QString &path)> &open);

// Adds an entry for one folder: a sub-menu captioned `caption` that holds
// the folder's own item and, once opened, its sub-folders.
QMenu *AddFolderSubMenu(QMenu *menu, const QString &caption, const QString &folder, bool includeHidden,
                        const std::function<void(const QString &path)> &open);

// Makes the menu go on in columns rather than scroll when it is taller than
// the screen (some styles scroll).
void KeepMenuInColumns(QMenu *menu);
